// Measures what running the package's DOS programs under DOSBox costs, side by side
// in one run, with the DOS stand-in (testtools/dos_standin.asm) under every name:
//
// (a) one DOS program start through the driver's command execution (the built-in
//     interpreter in-process, finding MELDOR.EXE along PATH, starting the emulator's
//     session, running the program in it and ending the session) against dosbox started bare on the same program, as a user
//     would start it by hand with the same configuration;
// (b) a whole route 1 run of the driver with DOS programs (18 program starts, in the
//     session the driver keeps) against the same 18 programs run by one emulator
//     session from one batch file, as a user of the DOS original runs them today.
//
// (c) the same route 1 with the emulator's window (KORVANEL_DOSBOX_WINDOW=1) on an X
//     server of its own (Xvfb, when installed) against route 1 headless, by turns.
//
// (d) route 1 as (b), the driver's standard input and output a terminal (a pty, answered
//     at its prompts), so that the programs' screens and keys go through the console
//     link, each program printing a line, against the same batch file.
//
// (e) the console link's latency in a terminal (a pty): a key written to the terminal
//     until the DOS program's echo of it shows there, a program of its own
//     (testtools/console_echo.asm) in kcmd's session, reading through DOS (INT 21h
//     AH=01h) and then busy, polling the BIOS keyboard between rounds of work and
//     writing the key straight into video memory. A key's way in and its echo's way out
//     together: each way alone takes less.
//
// (f) a DOS program's long output in a terminal (a pty) against the same into a file:
//     testtools/console_report.asm, 740 lines of 74 characters (55 KB), through kcmd.
//     In a terminal every line goes through the console link's serial line, and into
//     the terminal's history.
//
// Each ratio is a ratio of medians; the figures go to scripts/bench.sh (bench/figures.h).
// Usage: bench_dosbox [repeats of (a), default 10] [repeats of (b) and (c), default 3]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"
#include "driver/host_interpreter.h"
#include "dosbox/session/session_protocol.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

const char* const kRoute1Programs[][2] = {
    {"TIVOR.EXE", "10"},  {"MELDOR.EXE", "01"},  {"TIVOR.EXE", "00"},   {"KELB.EXE", ""},
    {"MELDOR.EXE", "02"}, {"LANTERMO.EXE", ""},  {"GORVI.EXE", ""},     {"BARDIX.EXE", "01"},
    {"WELMONT.EXE", ""},  {"JORPEL.EXE", ""},    {"YANDER.EXE", ""},    {"BRONSIL.EXE", ""},
    {"ZINFOL.EXE", ""},   {"DOSKAL.EXE", ""},    {"MELDOR.EXE", "03"},  {"VERNO2.EXE", ""},
    {"PEMRUD.EXE", ""},   {"CAVEND.EXE", ""}};
const char* const kSiblings[] = {"TIVOR.EXE",  "MELDOR.EXE",  "LANTERMO.EXE", "GORVI.EXE",  "BARDIX.EXE",
                                 "WELMONT.EXE", "KELB.EXE",   "JORPEL.EXE",   "YANDER.EXE", "BRONSIL.EXE",
                                 "ZINFOL.EXE", "DOSKAL.EXE",  "PEMRUD.EXE",   "VERNO2.EXE", "VERNO3.EXE",
                                 "QUIMBATE.EXE", "RAFTEL.EXE", "CAVEND.EXE",  "HOLTUR.EXE"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Starts argv with `env`, standard input from `input` and output to /dev/null, in `dir`;
// returns the seconds until it ended.
double run_timed(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const fs::path& dir, const char* input = "/dev/null") {
  const bench::Child child = bench::spawn_wait(argv, env, input, dir);
  if (child.status != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0].c_str(), child.status);
    std::exit(2);
  }
  return child.seconds;
}

std::size_t log_lines(const fs::path& work) {
  std::ifstream in(work / "standin.log");
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// The working directory as a run finds it: the scenario, an empty log, DOC\.
void reset_work(const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "DOC");
  std::ofstream(work / "standin.scn") << "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n";
  std::ofstream(work / "standin.log");
}

// Starts argv in `dir` with a pty (100 x 30) as its terminal; returns its pid, -1 when
// it cannot, and the pty's master side in `master`.
pid_t start_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const fs::path& dir, int& master) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  winsize size{30, 100, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(dir.c_str()) == 0) execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Starts argv as start_on_terminal does, writes each answer once its prompt was shown,
// throws the rest of the output away; returns the seconds until it ended.
double run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& answers) {
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = start_on_terminal(argv, env, dir, master);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(2);
  }
  std::string shown;
  std::size_t next = 0, searched = 0;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the terminal's last holder ended
    shown.append(buffer, static_cast<std::size_t>(got));
    if (next < answers.size()) {
      const std::size_t at = shown.find(answers[next].first, searched);
      if (at != std::string::npos) {
        searched = at + answers[next].first.size();
        const std::string& answer = answers[next++].second;
        if (write(master, answer.data(), answer.size()) < 0) break;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (status != 0 || next != answers.size()) {
    std::fprintf(stderr, "%s on a terminal ended with status %d after %zu answers:\n%s\n", argv[0].c_str(), status, next,
                 shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0).c_str());
    std::exit(2);
  }
  return seconds_since(start);
}

// Runs the key echo (e) in `dir` on a pty; the seconds from each key written to its
// echo shown, 25 keys through DOS and 25 to the busy program, or empty on a failure.
struct EchoTimes {
  std::vector<double> through_dos, busy;
};
std::optional<EchoTimes> time_key_echoes(const std::vector<std::string>& env, const fs::path& dir) {
  int master = -1;
  const pid_t pid = start_on_terminal({KCMD_BINARY, "/c", "KEYECHO"}, env, dir, master);
  if (pid < 0) return std::nullopt;
  std::string shown;
  // Reads until `text` shows after `from`, at most five seconds.
  const auto wait_for = [&](const std::string& text, std::size_t from) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[4096];
    while (shown.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
      pollfd ready{master, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) return false;
      shown.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  };
  const auto echoes = [&](std::vector<double>& times) {
    for (const char key : std::string_view("abcdefghijklmnoprstuvwxyz")) {  // 'q' ends the program
      const std::size_t from = shown.size();
      const auto start = std::chrono::steady_clock::now();
      if (write(master, &key, 1) != 1 || !wait_for(std::string(1, key), from)) return false;
      times.push_back(seconds_since(start));
    }
    return true;
  };
  EchoTimes times;
  bool ok = wait_for("dos:", 0) && echoes(times.through_dos) && write(master, ".", 1) == 1 &&
            wait_for("busy:", 0) && echoes(times.busy) && write(master, "q", 1) == 1;
  if (!ok) {
    std::fprintf(stderr, "the key echo did not come:\n%s\n", shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0).c_str());
    kill(pid, SIGKILL);
  }
  char rest[4096];
  while (read(master, rest, sizeof rest) > 0) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (!ok || status != 0) return std::nullopt;
  return times;
}

// Starts Xvfb on a display number it picks free; returns its pid and sets `display`
// (":N"), or returns 0 when there is none.
pid_t start_x_server(std::string& display) {
  int ends[2];
  if (pipe(ends) != 0) return 0;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(ends[1]);
  // -noreset: a server without clients starts anew, and refuses the client that comes
  // just then (DOSBox looks at the display and closes it before it opens its window).
  const char* argv[] = {"Xvfb",     "-displayfd", fd.c_str(), "-screen",  "0",
                        "800x600x24", "-nolisten", "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  std::string number;
  pollfd ready{ends[0], POLLIN, 0};
  char c;
  while (pid && poll(&ready, 1, 10000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  close(ends[0]);
  if (pid && number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
  }
  display = ":" + number;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int single_repeats = argc > 1 ? std::atoi(argv[1]) : 10;
  const int route_repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const char* dosbox = "/usr/bin/dosbox";
  if (access(dosbox, X_OK) != 0) {
    std::printf("no %s: nothing measured (scripts/ensure-packages.sh installs it)\n", dosbox);
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / ("korvanel-dosbench-" + std::to_string(getpid()));
  const fs::path bin = root / "bin", work = root / "work", conf = root / "dosbox.conf";
  fs::create_directories(bin);
  for (const char* name : kSiblings) fs::copy_file(DOS_STANDIN_COM, bin / name);
  std::ofstream(conf) << dosbox::configuration((root / "capture").string());
  std::ofstream(root / "input") << "1\nY\n";
  std::string batch = "@echo off\r\n";
  for (const auto& program : kRoute1Programs)
    batch += std::string("D:\\") + program[0] + (*program[1] ? std::string(" ") + program[1] : "") + "\r\n";
  batch += "exit\r\n";
  std::ofstream(bin / "ROUTE1.BAT", std::ios::binary) << batch;

  const std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";
  const std::vector<std::string> driver_env = {path, "HOME=" + root.string()};
  const std::vector<std::string> bare_env = {path, "HOME=" + root.string(), "SDL_VIDEODRIVER=dummy",
                                             "SDL_AUDIODRIVER=dummy"};
  auto bare = [&](const std::string& command) {
    return std::vector<std::string>{dosbox, "-conf", conf.string(), "-c", "mount c " + work.string(),
                                    "-c", "mount d " + bin.string(), "-c", "c:", "-c", command, "-c", "exit"};
  };

  // (a) One program start, interleaved so that a change of load falls on both alike.
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  unsetenv("COMSPEC");
  std::vector<double> through_driver, started_bare;
  for (int i = 0; i < single_repeats; ++i) {
    reset_work(work);
    const fs::path old = fs::current_path();
    fs::current_path(work);
    dosfs::DirectoryState directories;
    korvanel::HostInterpreter interpreter(directories);
    const auto start = std::chrono::steady_clock::now();
    interpreter.run("  MELDOR.EXE 01 ");
    through_driver.push_back(seconds_since(start));
    fs::current_path(old);
    started_bare.push_back(run_timed(bare("D:\\MELDOR.EXE 01"), bare_env, work));
    if (log_lines(work) != 2) {
      std::fprintf(stderr, "the program did not run twice\n");
      return 2;
    }
  }
  const double single = median(through_driver) / median(started_bare);
  std::printf("(a) one DOS program start through the command execution: %.3f s; dosbox bare: %.3f s; "
              "ratio %.3f (target <= 1.1)\n",
              median(through_driver), median(started_bare), single);
  bench::print_figure("dos_start_over_bare_dosbox", single);

  // (b) A whole route 1.
  std::vector<double> route, session;
  for (int i = 0; i < route_repeats; ++i) {
    reset_work(work);
    route.push_back(run_timed({KORVANEL_BINARY}, driver_env, work, (root / "input").c_str()));
    const std::size_t started = log_lines(work);
    reset_work(work);
    session.push_back(run_timed(bare("call D:\\ROUTE1.BAT"), bare_env, work));
    if (started != std::size(kRoute1Programs) || log_lines(work) != started) {
      std::fprintf(stderr, "route 1 started %zu programs, the session %zu; expected %zu\n", started,
                   log_lines(work), std::size(kRoute1Programs));
      return 2;
    }
  }
  const double whole = median(route) / median(session);
  std::printf("(b) route 1 with %zu DOS programs through the driver: %.2f s; one emulator session "
              "from a batch file: %.2f s; ratio %.2f (goal <= 1.1)\n",
              std::size(kRoute1Programs), median(route), median(session), whole);
  bench::print_figure("dos_route1_over_one_session", whole);
  bench::print_figure("dos_route1_seconds_per_program", median(route) / std::size(kRoute1Programs));

  // (c) Route 1 in the window against route 1 headless.
  std::string display;
  if (const pid_t x_server = start_x_server(display)) {
    std::vector<std::string> window_env = driver_env;
    window_env.push_back("DISPLAY=" + display);
    window_env.push_back("KORVANEL_DOSBOX_WINDOW=1");
    std::vector<double> headless, windowed;
    for (int i = 0; i < route_repeats; ++i) {
      reset_work(work);
      headless.push_back(run_timed({KORVANEL_BINARY}, driver_env, work, (root / "input").c_str()));
      reset_work(work);
      windowed.push_back(run_timed({KORVANEL_BINARY}, window_env, work, (root / "input").c_str()));
      if (log_lines(work) != std::size(kRoute1Programs)) break;
    }
    kill(x_server, SIGTERM);
    waitpid(x_server, nullptr, 0);
    if (log_lines(work) != std::size(kRoute1Programs)) {
      std::fprintf(stderr, "route 1 in the window started %zu programs\n", log_lines(work));
      return 2;
    }
    const double window = median(windowed) / median(headless);
    std::printf("(c) route 1 in the emulator's window (Xvfb): %.2f s; headless: %.2f s; ratio %.2f "
                "(goal <= 1.5)\n",
                median(windowed), median(headless), window);
    bench::print_figure("dos_route1_window_over_headless", window);
  } else {
    std::printf("(c) no Xvfb: route 1 in the window not measured (scripts/ensure-packages.sh installs it)\n");
  }

  // (d) Route 1 in a terminal, each program showing a line on its screen.
  const auto reset_printing = [&] {
    reset_work(work);
    std::ofstream scenario(work / "standin.scn", std::ios::app);
    for (const char* name : kSiblings) scenario << name << " * print " << name << " ran\n";
  };
  std::vector<std::string> terminal_env = driver_env;
  terminal_env.push_back("TERM=xterm");
  const std::vector<std::pair<std::string, std::string>> answers = {{"Enter 1,2,3, or 0:", "1\r"},
                                                                    {"(Y/N):", "Y\r"}};
  std::vector<double> linked, batched;
  for (int i = 0; i < route_repeats; ++i) {
    reset_printing();
    linked.push_back(run_on_terminal({KORVANEL_BINARY}, terminal_env, work, answers));
    const std::size_t started = log_lines(work);
    reset_printing();
    batched.push_back(run_timed(bare("call D:\\ROUTE1.BAT"), bare_env, work));
    if (started != std::size(kRoute1Programs) || log_lines(work) != started) {
      std::fprintf(stderr, "route 1 in a terminal started %zu programs, the session %zu; expected %zu\n", started,
                   log_lines(work), std::size(kRoute1Programs));
      return 2;
    }
  }
  const double live = median(linked) / median(batched);
  std::printf("(d) route 1 in a terminal (the console link): %.2f s; one emulator session from a batch "
              "file: %.2f s; ratio %.2f (goal <= 1.1)\n",
              median(linked), median(batched), live);
  bench::print_figure("dos_route1_terminal_over_one_session", live);

  // (e) A key to the program and its echo back, in a terminal.
  const fs::path echo_work = root / "echo";
  fs::create_directories(echo_work);
  fs::copy_file(DOS_ECHO_COM, echo_work / "KEYECHO.COM");
  const std::optional<EchoTimes> echoed = time_key_echoes(terminal_env, echo_work);
  if (!echoed) return 2;
  const auto worst = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
  std::printf("(e) a key to the DOS program and its echo in the terminal: through DOS median %.3f s, "
              "worst %.3f s; to a busy program writing into video memory median %.3f s, worst %.3f s "
              "(goal <= 0.1 s each way)\n",
              median(echoed->through_dos), worst(echoed->through_dos), median(echoed->busy), worst(echoed->busy));
  bench::print_figure("dos_key_echo_through_dos_seconds", median(echoed->through_dos));
  bench::print_figure("dos_key_echo_through_dos_worst_seconds", worst(echoed->through_dos));
  bench::print_figure("dos_key_echo_busy_seconds", median(echoed->busy));
  bench::print_figure("dos_key_echo_busy_worst_seconds", worst(echoed->busy));

  // (f) A report of 55 KB, in a terminal and into a file.
  const fs::path report_work = root / "report";
  fs::create_directories(report_work);
  fs::copy_file(DOS_CONSOLE_REPORT_COM, report_work / "REPORT.COM");
  std::vector<double> reported_on_terminal, reported_to_file;
  for (int i = 0; i < route_repeats; ++i) {
    reported_on_terminal.push_back(run_on_terminal({KCMD_BINARY, "/c", "REPORT"}, terminal_env, report_work, {}));
    reported_to_file.push_back(run_timed({KCMD_BINARY, "/c", "REPORT"}, driver_env, report_work));
  }
  const double report = median(reported_on_terminal) / median(reported_to_file);
  std::printf("(f) a 55 KB report in a terminal: %.2f s; into a file: %.2f s; ratio %.2f (goal <= 2)\n",
              median(reported_on_terminal), median(reported_to_file), report);
  bench::print_figure("dos_report_terminal_over_file", report);
  fs::remove_all(root);
  return 0;
}
