// Measures how fast long DOS computations run through the bridge (kcmd /c PROGRAM, the
// emulator's session as the driver starts it) against DOSBox started bare on the same
// program in several speed settings, side by side: each round runs every program in
// every way in turn, so that a change of the machine's load falls on all alike; the
// figures are medians.
//
// The programs (testtools/compute_*.asm): an integer Gauss-Seidel sweep, the same with
// x87 doubles, a 448 KB memory sweep. Each writes the DOS clock's ticks its work took;
// against the wall time of its run less that of the same program run for one round (the
// emulator's start and end), that says whether the DOS clock kept real time.
//
// Then the cost of live output: a 54 KB report (testtools/dos_report.asm), by lines and
// by characters, through kcmd into a pipe and into a file, against bare DOSBox writing
// it into a file, and against another kcmd when one is named (the bridge before).
//
// Usage: bench_compute [rounds, default 5] [another kcmd to compare the report with]
//        [old]: with `old`, the bridge's former setting (cycles=fixed 60000) too.
// With KORVANEL_BENCH_KCMD_CPU set (e.g. "cycles=auto 400000"), kcmd is measured a
// second time with that [cpu] line over the bridge's (KORVANEL_DOSBOX_CONF), to try a
// setting side by side before it is made the bridge's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "dosbox/session/session_protocol.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSecondsPerTick = 65536.0 / 1193182.0;

struct Program {
  const char* name;  // as DOS has it in the working directory
  const char* built;
};
const Program kPrograms[] = {{"CINT.COM", DOS_COMPUTE_INTEGER_COM},
                             {"CX87.COM", DOS_COMPUTE_X87_COM},
                             {"CMEM.COM", DOS_COMPUTE_MEMORY_COM}};

// A way to run a program: through kcmd (kcmd true, with `cpu` over the bridge's
// configuration when it is not empty), or bare DOSBox with the bridge's configuration
// and this [cpu] section over it.
struct Way {
  std::string name;
  std::string cpu;
  bool kcmd = false;
};

struct Ran {
  double seconds = 0;
  long ticks = -1;
  long check = -1;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Starts argv in `dir`, input from /dev/null, output into `out` (a file; or, when empty,
// a pipe read to its end here); the seconds until it ended.
double run(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out,
           const std::string& user_conf = "") {
  int ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out.empty()) {
    if (pipe(ends) != 0) std::exit(2);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string path = "PATH=/usr/bin:/bin", home = "HOME=" + dir.string();
  const std::string conf = "KORVANEL_DOSBOX_CONF=" + user_conf;
  const char* env[] = {path.c_str(), home.c_str(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                       user_conf.empty() ? nullptr : conf.c_str(), nullptr};
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), const_cast<char**>(env)) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  if (out.empty()) {
    close(ends[1]);
    char buffer[65536];
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
    close(ends[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0].c_str(), status);
    std::exit(2);
  }
  return seconds;
}

// "ticks T check C" from the program's output.
Ran parse(double seconds, const fs::path& output) {
  Ran ran;
  ran.seconds = seconds;
  std::ifstream in(output);
  std::string word;
  while (in >> word) {
    if (word == "ticks") in >> ran.ticks;
    if (word == "check") in >> ran.check;
  }
  if (ran.ticks < 0) {
    std::fprintf(stderr, "no ticks in %s\n", output.c_str());
    std::exit(2);
  }
  return ran;
}

class Bench {
 public:
  explicit Bench(fs::path root) : root_(std::move(root)), work_(root_ / "work") {
    fs::create_directories(work_);
    std::ofstream(root_ / "base.conf") << dosbox::configuration((root_ / "capture").string());
  }

  Ran once(const Way& way, const std::string& program, const std::string& tail) {
    const std::string command = program + (tail.empty() ? "" : " " + tail);
    const fs::path cpu = root_ / "cpu.conf";
    std::ofstream(cpu) << "[cpu]\n" << way.cpu;
    if (way.kcmd) {
      const fs::path out = root_ / "kcmd.out";
      return parse(run({KCMD_BINARY, "/c", command}, work_, out, way.cpu.empty() ? "" : cpu.string()), out);
    }
    fs::remove(work_ / "OUT.TXT");
    const double seconds = run({"/usr/bin/dosbox", "-noconsole", "-conf", (root_ / "base.conf").string(), "-conf",
                                cpu.string(), "-c", "mount c " + work_.string(), "-c", "c:", "-c",
                                command + " > OUT.TXT", "-c", "exit"},
                               work_, "/dev/null");
    return parse(seconds, work_ / "OUT.TXT");
  }

  const fs::path& work() const { return work_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_, work_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string other_kcmd = argc > 2 && std::string(argv[2]) != "old" ? argv[2] : "";
  bool with_old = false;
  for (int i = 2; i < argc; ++i) with_old = with_old || std::string(argv[i]) == "old";
  if (access("/usr/bin/dosbox", X_OK) != 0) {
    std::printf("no /usr/bin/dosbox: nothing measured (scripts/ensure-packages.sh installs it)\n");
    return 0;
  }
  Bench bench(fs::temp_directory_path() / ("korvanel-computebench-" + std::to_string(getpid())));
  for (const Program& program : kPrograms) fs::copy_file(program.built, bench.work() / program.name);
  fs::copy_file(DOS_REPORT_COM, bench.work() / "REPORT.COM");

  std::vector<Way> ways = {{"kcmd (the bridge)", "", true},
                           {"bare core=dynamic cycles=max", "core=dynamic\ncycles=max\n"},
                           {"bare core=dynamic cycles=fixed 200000", "core=dynamic\ncycles=fixed 200000\n"},
                           {"bare core=dynamic cycles=fixed 500000", "core=dynamic\ncycles=fixed 500000\n"}};
  if (with_old) ways.push_back({"bare cycles=fixed 60000 (the bridge before)", "cycles=fixed 60000\n"});
  if (const char* tried = std::getenv("KORVANEL_BENCH_KCMD_CPU"); tried && *tried)
    ways.push_back({std::string("kcmd with ") + tried, std::string(tried) + "\n", true});

  // [program][way]: the whole runs, and the one-round runs (start and end only).
  std::map<std::string, std::map<std::string, std::vector<double>>> whole, start, clock;
  std::map<std::string, long> checks;
  for (int round = 0; round < rounds; ++round) {
    for (const Program& program : kPrograms) {
      for (const Way& way : ways) {
        const Ran idle = bench.once(way, program.name, "1");
        const Ran ran = bench.once(way, program.name, "");
        if (checks.count(program.name) && checks[program.name] != ran.check) {
          std::fprintf(stderr, "%s computed %ld in %s, %ld before\n", program.name, ran.check, way.name.c_str(),
                       checks[program.name]);
          return 2;
        }
        checks[program.name] = ran.check;
        whole[program.name][way.name].push_back(ran.seconds);
        start[program.name][way.name].push_back(idle.seconds);
        clock[program.name][way.name].push_back(ran.ticks * kSecondsPerTick / std::max(0.01, ran.seconds - idle.seconds));
      }
    }
  }
  std::printf("Long DOS computations, medians of %d rounds (whole run in seconds; DOS clock over wall "
              "time of the work)\n\n",
              rounds);
  std::printf("| program | way | seconds | DOS clock / wall | over the fastest |\n|---|---|---|---|---|\n");
  for (const Program& program : kPrograms) {
    double fastest = 1e9;
    for (const Way& way : ways) fastest = std::min(fastest, median(whole[program.name][way.name]));
    for (const Way& way : ways) {
      const double seconds = median(whole[program.name][way.name]);
      std::printf("| %s | %s | %.2f | %.2f | %.2f |\n", program.name, way.name.c_str(), seconds,
                  median(clock[program.name][way.name]), seconds / fastest);
    }
    const std::string figure = std::string(program.name).substr(0, std::string(program.name).find('.'));
    bench::print_figure(("dos_compute_" + figure + "_over_fastest").c_str(),
                        median(whole[program.name][ways[0].name]) / fastest);
    bench::print_figure(("dos_compute_" + figure + "_dos_clock").c_str(), median(clock[program.name][ways[0].name]));
  }

  // The report: through kcmd into a pipe and a file, by lines and by characters.
  struct ReportWay {
    std::string name;
    std::vector<std::string> argv;  // empty: bare DOSBox into a file
    bool into_pipe;
  };
  std::vector<ReportWay> report_ways = {{"kcmd into a pipe", {KCMD_BINARY}, true},
                                        {"kcmd into a file", {KCMD_BINARY}, false},
                                        {"bare DOSBox into a file (its configuration)", {}, false}};
  if (!other_kcmd.empty()) {
    report_ways.push_back({"other kcmd into a pipe", {other_kcmd}, true});
    report_ways.push_back({"other kcmd into a file", {other_kcmd}, false});
  }
  std::map<std::string, std::vector<double>> report_times;
  for (int round = 0; round < rounds; ++round) {
    for (const char* tail : {"", "C"}) {
      for (const ReportWay& way : report_ways) {
        const std::string command = std::string("REPORT.COM") + (*tail ? std::string(" ") + tail : "");
        double seconds;
        if (way.argv.empty()) {
          seconds = run({"/usr/bin/dosbox", "-noconsole", "-conf", (bench.root() / "base.conf").string(), "-c",
                         "mount c " + bench.work().string(), "-c", "c:", "-c", command + " > OUT.TXT", "-c", "exit"},
                        bench.work(), "/dev/null");
        } else {
          seconds = run({way.argv[0], "/c", command}, bench.work(), way.into_pipe ? fs::path() : bench.root() / "report.out");
        }
        report_times[way.name + (*tail ? ", by characters" : ", by lines")].push_back(seconds);
      }
    }
  }
  std::printf("\nA 54 KB report (800 lines), medians of %d rounds\n\n| way | seconds |\n|---|---|\n", rounds);
  for (const auto& [name, times] : report_times) std::printf("| %s | %.3f |\n", name.c_str(), median(times));
  bench::print_figure("dos_report_lines_pipe_seconds", median(report_times["kcmd into a pipe, by lines"]));
  bench::print_figure("dos_report_characters_pipe_seconds", median(report_times["kcmd into a pipe, by characters"]));
  fs::remove_all(bench.root());
  return 0;
}
