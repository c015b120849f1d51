// Measures the driver's own cost on top of the programs it starts.
//
// 1. A whole route 1 run (computation cycle, displays, finishing chain) with sibling
//    programs that do nothing, against starting the same programs bare with
//    posix_spawn and waiting for each, from this process and from a process of their
//    own. The driver runs without COMSPEC, so the built-in interpreter carries the
//    shell commands out in-process.
// 2. The driver's peak resident memory over a computation cycle that repeats 10 times
//    and 10,000 times: it must stay flat.
// 3. The driver's peak resident memory over route 2 when DOMAIN.AUX, the measurement
//    file and IZVOR.AUX each hold a line of 2 GiB, against the same files with short
//    lines: it must stay flat.
// 4. One sibling program start through the driver's command execution (the built-in
//    interpreter in-process finding GORVI.EXE along PATH) against a bare posix_spawn
//    and wait of the same program.
// 5. A whole route 1 run in a working directory that also holds 100,000 files of the
//    user's against the same run in an empty one: the driver must not slow with the
//    folder.
//
// The whole runs are compared by their medians, their 75th percentiles and their
// slowest runs. Every ratio is also printed as a figure for scripts/bench.sh
// (bench/figures.h).
//
// Usage: bench_driver [repeats of the route 1 comparison, default 30] [cycle passes, default 10000]
//                     [files in the full folder, default 100000]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"
#include "driver/command_execution.h"
#include "driver/host_interpreter.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using bench::Child;
using bench::spawn_wait;

const char* const kNothingPrograms[] = {"TIVOR.EXE", "MELDOR.EXE", "GORVI.EXE",  "BARDIX.EXE",
                                        "WELMONT.EXE", "KELB.EXE", "JORPEL.EXE", "YANDER.EXE",
                                        "BRONSIL.EXE", "VERNO2.EXE", "VERNO3.EXE", "PEMRUD.EXE",
                                        "CAVEND.EXE", "HOLTUR.EXE", "QUIMBATE.EXE", "RAFTEL.EXE"};

// A working directory and a bin folder: programs that do nothing (links to true),
// and the stand-in for the ones whose files steer the route.
fs::path prepare(const fs::path& root, const std::string& scenario) {
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  fs::create_directories(root / "work" / "DOC");
  const fs::path nothing = fs::exists("/usr/bin/true") ? "/usr/bin/true" : "/bin/true";
  for (const char* name : kNothingPrograms) fs::create_symlink(nothing, root / "bin" / name);
  for (const char* name : {"LANTERMO.EXE", "DOSKAL.EXE", "ZINFOL.EXE"})
    fs::create_symlink(STANDIN_BINARY, root / "bin" / name);
  std::ofstream(root / "work" / "standin.scn") << scenario;
  // An installed package's program folder is old; the interpreter trusts a listing of
  // a folder only when it has not changed in the last seconds.
  const timespec an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, (root / "bin").c_str(), an_hour_ago, AT_SYMLINK_NOFOLLOW);
  std::ofstream(root / "input") << "1\nY\n";
  return root;
}

std::vector<std::string> driver_environment(const fs::path& root) {
  std::vector<std::string> env = {"PATH=" + (root / "bin").string() + ":/usr/bin:/bin"};
  return env;  // no COMSPEC: the built-in interpreter
}

// The programs route 1 starts on its whole way, in order, with their arguments.
std::vector<std::vector<std::string>> route1_programs(const fs::path& bin) {
  const char* sequence[][2] = {
      {"TIVOR.EXE", "10"}, {"MELDOR.EXE", "01"}, {"TIVOR.EXE", "00"}, {"KELB.EXE", nullptr},
      {"MELDOR.EXE", "02"}, {"LANTERMO.EXE", nullptr}, {"GORVI.EXE", nullptr}, {"BARDIX.EXE", "01"},
      {"WELMONT.EXE", nullptr}, {"JORPEL.EXE", nullptr}, {"YANDER.EXE", nullptr}, {"BRONSIL.EXE", nullptr},
      {"ZINFOL.EXE", nullptr}, {"DOSKAL.EXE", nullptr}, {"MELDOR.EXE", "03"}, {"VERNO2.EXE", nullptr},
      {"PEMRUD.EXE", nullptr}, {"CAVEND.EXE", nullptr}};
  std::vector<std::vector<std::string>> programs;
  for (auto& entry : sequence) {
    std::vector<std::string> argv = {(bin / entry[0]).string()};
    if (entry[1]) argv.emplace_back(entry[1]);
    programs.push_back(argv);
  }
  return programs;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The run times of one side of a comparison. A run can pay a wait for the kernel that
// another does not (the end of a folder watch, a child woken on another processor),
// so the median alone can hide a cost that every fourth run pays.
struct Spread {
  double median = 0, p75 = 0, max = 0;

  explicit Spread(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    median = seconds[seconds.size() / 2];
    p75 = seconds[seconds.size() * 3 / 4];
    max = seconds.back();
  }
  std::string text() const {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f ms (p75 %.2f, max %.2f)", median * 1e3, p75 * 1e3, max * 1e3);
    return line;
  }
};

// Prints a comparison of two sides and its figures: NAME (medians), NAME_p75, NAME_max.
void print_comparison(const char* what, const Spread& driver, const char* baseline, const Spread& bare,
                      const char* target, const std::string& figure) {
  std::printf("%s: driver %s, %s %s, ratio %.3f, p75 %.3f, max %.3f (target %s)\n", what, driver.text().c_str(),
              baseline, bare.text().c_str(), driver.median / bare.median, driver.p75 / bare.p75,
              driver.max / bare.max, target);
  bench::print_figure(figure.c_str(), driver.median / bare.median);
  bench::print_figure((figure + "_p75").c_str(), driver.p75 / bare.p75);
  bench::print_figure((figure + "_max").c_str(), driver.max / bare.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 30;
  const fs::path root = fs::temp_directory_path() / ("korvanel-bench-" + std::to_string(getpid()));
  const std::string route1_scenario =
      "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n";

  // The driver's run against two baselines that start the same programs bare: a loop
  // in this long-running process, and a process of its own started as the driver is
  // (bare_starter), which pays for being young as the driver does: its first program
  // starts cost more than those of a process that has run for a while. Each is
  // measured where the scheduler puts the processes and with everything on one
  // processor, where no child wakes on another processor than its parent.
  std::vector<std::string> starter_argv = {BARE_STARTER_BINARY, (root / "bin").string()};
  for (const auto& program : route1_programs(root / "bin")) {
    std::string entry = fs::path(program[0]).filename().string();
    if (program.size() > 1) entry += ":" + program[1];
    starter_argv.push_back(entry);
  }
  cpu_set_t all_processors;
  sched_getaffinity(0, sizeof all_processors, &all_processors);
  for (const bool one_processor : {false, true}) {
    if (one_processor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    std::vector<double> driver_times, loop_times, starter_times;
    for (int i = 0; i < repeats; ++i) {
      prepare(root, route1_scenario);
      driver_times.push_back(
          spawn_wait({KORVANEL_BINARY}, driver_environment(root), root / "input", root / "work").seconds);

      prepare(root, route1_scenario);
      const auto start = std::chrono::steady_clock::now();
      for (const auto& program : route1_programs(root / "bin"))
        spawn_wait(program, driver_environment(root), {}, root / "work");
      loop_times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

      prepare(root, route1_scenario);
      starter_times.push_back(spawn_wait(starter_argv, driver_environment(root), {}, root / "work").seconds);
    }
    const std::string where = one_processor ? ", one processor" : "";
    const std::string suffix = one_processor ? "_one_processor" : "";
    const Spread driver(driver_times);
    print_comparison(("route 1 whole run / bare loop" + where).c_str(), driver, "18 programs started bare",
                     Spread(loop_times), "<= 1.15", "route1_over_bare_loop" + suffix);
    print_comparison(("route 1 whole run / bare starter process" + where).c_str(), driver,
                     "18 programs started bare", Spread(starter_times), "<= 1.15",
                     "route1_over_bare_starter" + suffix);
  }
  sched_setaffinity(0, sizeof all_processors, &all_processors);

  long rss[2] = {0, 0};
  const int passes[2] = {10, argc > 2 ? std::atoi(argv[2]) : 10000};
  for (int k = 0; k < 2; ++k) {
    prepare(root, "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE * touch LOSE.AUX\nZINFOL.EXE " +
                      std::to_string(passes[k] + 1) + " remove LOSE.AUX\n");
    const Child run = spawn_wait({KORVANEL_BINARY}, driver_environment(root), root / "input", root / "work");
    rss[k] = run.max_rss_kib;
  }
  std::printf("peak memory, computation cycle repeated %d times: %ld KiB; %d times: %ld KiB; ratio %.3f\n",
              passes[0], rss[0], passes[1], rss[1], static_cast<double>(rss[1]) / rss[0]);
  bench::print_figure("peak_memory_kib_few_passes", rss[0]);
  bench::print_figure("peak_memory_kib_many_passes", rss[1]);
  bench::print_figure("peak_memory_many_over_few_passes", static_cast<double>(rss[1]) / rss[0]);

  // Route 2 with an interpreter that does nothing, so the three files stay as they are
  // put here; each long line is a hole of NUL bytes behind the columns read.
  long import_rss[2] = {0, 0};
  for (const bool long_lines : {false, true}) {
    prepare(root, "");
    const fs::path work = root / "work";
    const auto put = [&](const char* name, const std::string& before, const std::string& after) {
      const int fd = open((work / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const off_t hole = long_lines ? off_t{2} << 30 : static_cast<off_t>(before.size());
      if (fd < 0 || pwrite(fd, before.data(), before.size(), 0) < 0 || pwrite(fd, after.data(), after.size(), hole) < 0) {
        std::perror(name);
        std::exit(2);
      }
      close(fd);
    };
    put("DOMAIN.AUX", "POINTS.DAT" + std::string(20, ' '), "\n7 8 1.0 0.0 1.0\n0.0 5.0 0.0\n");
    put("POINTS.DAT", "heading ", "\nS,1,1,5\n");
    std::string grid = "\n1\n";
    for (int i = 0; i < 10; ++i) grid += "1111111111\n";
    put("IZVOR.AUX", "10 10 0 0.0 9.0 0.0 ", grid);
    std::ofstream(root / "input") << "2\n";
    std::vector<std::string> env = driver_environment(root);
    env.push_back("COMSPEC=" + fs::path(fs::exists("/usr/bin/true") ? "/usr/bin/true" : "/bin/true").string());
    const Child run = spawn_wait({KORVANEL_BINARY}, env, root / "input", work);
    if (!fs::exists(work / "TRACON.AUX")) {
      std::fprintf(stderr, "route 2 over %s lines did not write TRACON.AUX\n", long_lines ? "long" : "short");
      std::exit(2);
    }
    import_rss[long_lines] = run.max_rss_kib;
  }
  std::printf("peak memory, route 2 reading files with short lines: %ld KiB; with a line of 2 GiB in each: %ld KiB; ratio %.3f\n",
              import_rss[0], import_rss[1], static_cast<double>(import_rss[1]) / import_rss[0]);
  bench::print_figure("peak_memory_kib_short_lines", import_rss[0]);
  bench::print_figure("peak_memory_kib_2gib_lines", import_rss[1]);
  bench::print_figure("peak_memory_2gib_over_short_lines", static_cast<double>(import_rss[1]) / import_rss[0]);

  prepare(root, "");
  const std::string bin = (root / "bin").string();
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  unsetenv("COMSPEC");
  fs::current_path(root / "work");
  dosfs::DirectoryState directories;
  korvanel::HostInterpreter interpreter(directories);
  const korvanel::ProgramField program("   GORVI.EXE");
  const korvanel::ArgumentField argument("  ");
  const std::string target = (root / "bin" / "GORVI.EXE").string();
  const std::vector<std::string> bare_argv = {target};
  std::vector<double> through, bare;
  for (int round = 0; round < 15; ++round) {
    const int starts = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < starts; ++i) interpreter.run(korvanel::sibling_command(program, argument));
    through.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / starts);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < starts; ++i) {
      pid_t pid;
      char* args[] = {const_cast<char*>(target.c_str()), nullptr};
      posix_spawn(&pid, target.c_str(), nullptr, nullptr, args, environ);
      int status;
      waitpid(pid, &status, 0);
    }
    bare.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / starts);
  }
  std::printf("one sibling start through the command execution: %.1f us, bare posix_spawn+wait: %.1f us, ratio %.3f (target <= 1.1)\n",
              median(through) * 1e6, median(bare) * 1e6, median(through) / median(bare));
  bench::print_figure("sibling_start_over_bare_spawn", median(through) / median(bare));
  fs::current_path(fs::temp_directory_path());

  // The full folder is filled once; each run wipes only its own .AUX files, so the
  // user's files stay for the next run.
  const int files = argc > 3 ? std::atoi(argv[3]) : 100000;
  const fs::path full = root.string() + "-full";
  prepare(full, route1_scenario);
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%07d.DAT", i);
    const int fd = ::open((full / "work" / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) ::close(fd);
  }
  std::vector<double> empty_times, full_times;
  for (int i = 0; i < std::max(5, repeats / 3); ++i) {
    prepare(root, route1_scenario);
    empty_times.push_back(
        spawn_wait({KORVANEL_BINARY}, driver_environment(root), root / "input", root / "work").seconds);
    fs::remove(full / "work" / "standin.log");
    fs::remove(full / "work" / "standin.calls");
    full_times.push_back(
        spawn_wait({KORVANEL_BINARY}, driver_environment(full), full / "input", full / "work").seconds);
  }
  print_comparison(("route 1 whole run in a folder of " + std::to_string(files) + " files / in an empty folder").c_str(),
                   Spread(full_times), "in the empty folder", Spread(empty_times), "<= 3",
                   "route1_full_folder_over_empty_folder");
  fs::remove_all(full);
  fs::remove_all(root);
  return 0;
}
