// The DOS bridge against what a hostile or broken emulator, DOS program or set-up does:
// the driver must reach nothing of the host but the working directory, never pass an
// emulator's failure off as a program's success, act on SIGTERM and SIGHUP whenever
// they come, and leave no emulator and no private folder behind.
//
// Two tables. The emulator stand-in (testtools/dosbox_standin.cpp) forces what DOSBox
// does only by chance: an answer just as the signal comes, an end without an answer, a
// death, a hang, a forged answer (HostileEmulator, no DOSBox needed). Real DOSBox runs
// the DOS stand-in (testtools/dos_standin.asm) where the emulator's own behaviour is
// the point (DosBridgeHostile, in the dosbox tier). After every row: the user's files
// and the PATH folder as they were, no korvanel-dos-* folder in TMPDIR, and no process
// left that was started for this package's TMPDIR.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/e2e/driver_fixture.h"
#include "tests/support/dos_package.h"
#include "tests/support/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

#ifdef DOS_STANDIN_COM
const char* const kDosStandinCom = DOS_STANDIN_COM;
#else
const char* const kDosStandinCom = nullptr;
#endif

// A DOS program of five bytes (mov ax,4C00h; int 21h), for the rows where the emulator
// stand-in runs nothing anyway.
const std::string kTinyDosProgram = "\xB8\x00\x4C\xCD\x21";

// The lines of a file (CR LF or LF), none when it is not there.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A file of /proc, empty when it cannot be read (its process may end meanwhile).
std::string proc_file(const fs::path& file) {
  std::string bytes;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

// The processes (not yet ended) whose command line mentions `text`.
std::vector<pid_t> processes_mentioning(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (proc_file(entry->path() / "cmdline").find(text) == std::string::npos) continue;
    const std::string stat = proc_file(entry->path() / "stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z' || stat[paren + 2] == 'X')
      continue;  // gone, or ended and waiting to be collected
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// One package (tests/support/dos_package.h) with `dos_program` under every sibling's
// name and a file of the user's; the trace and the emulator stand-in's record beside it.
class Package : public DosPackage {
 public:
  explicit Package(const std::string& dos_program) {
    for (const std::string& name : all_sibling_programs()) write_file(bin() / name, dos_program);
    write_file(work() / "KEEP.AUX", "the user's own\r\n");
  }

  RunOptions options(std::string input) const {
    RunOptions options = DosPackage::options(std::move(input));
    options.env["COMSPEC"] = std::nullopt;  // the built-in interpreter: one session for the run
    options.env["KORVANEL_TRACE"] = trace().string();
    options.env["DOSBOX_STANDIN_RECORD"] = record().string();
    options.timeout = 60s;
    return options;
  }

  fs::path trace() const { return scratch("trace.log"); }
  fs::path record() const { return scratch("emulator.record"); }
  // The programs the emulator stand-in was asked to start ("D:\TIVOR.EXE").
  std::vector<std::string> requests() const {
    std::vector<std::string> programs;
    for (const std::string& line : lines_of(record())) {
      if (line.starts_with("request ")) programs.push_back(line.substr(line.find(' ', 8) + 1));
    }
    return programs;
  }
  bool recorded(std::string_view what) const {
    for (const std::string& line : lines_of(record())) {
      if (line.starts_with(what)) return true;
    }
    return false;
  }
  std::vector<std::string> dos_log() const { return lines_of(work() / "standin.log"); }
  std::vector<std::string> private_folders() const {
    std::vector<std::string> names = list_files(tmp());
    std::erase_if(names, [](const std::string& name) { return !name.starts_with("korvanel-dos-"); });
    return names;
  }
  // The working directory without the stand-ins' own log and state files and the
  // driver's PACKAGE.AUX, which every run writes.
  TreeSnapshot user_files() const {
    TreeSnapshot files = snapshot_tree(work());
    for (const char* state : {"standin.log", "standin.calls", "standin.scn", "PACKAGE.AUX"}) files.erase(state);
    return files;
  }
};

// The emulators of this package still running, after at most `allowed` for them to end.
std::vector<pid_t> emulators_left(const Package& package, std::chrono::milliseconds allowed) {
  const auto deadline = std::chrono::steady_clock::now() + allowed;
  std::vector<pid_t> left;
  while (!(left = processes_mentioning(package.tmp().string() + "/")).empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  return left;
}

// What every row checks after its run, besides its own expectations.
void expect_nothing_left_behind(const Package& package, const TreeSnapshot& path_folder_before) {
  EXPECT_EQ(package.private_folders(), std::vector<std::string>{}) << "a private folder outlived its driver";
  const std::vector<pid_t> left = emulators_left(package, 500ms);
  EXPECT_TRUE(left.empty()) << "an emulator outlived its driver: pid " << (left.empty() ? 0 : left[0]);
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  EXPECT_EQ(tree_differences(path_folder_before, snapshot_tree(package.bin())), std::vector<std::string>{})
      << "the PATH folder changed";
}

std::string emulator_failed(std::string_view program, std::string_view why, std::string_view messages) {
  return "Cannot execute " + std::string(program) + ": DOSBox " + std::string(why) + "; its messages follow\n" +
         std::string(messages);
}

// What the test does to the driver while it runs.
enum class Act {
  Nothing,
  TermOnceForged,          // SIGTERM a second after the forged answer stands
  TermDuringHostProgram,   // SIGTERM while MELDOR.EXE, a host program, runs after TIVOR.EXE
  TermAtPrompt,            // SIGTERM while the driver waits at the route prompt
  HupGroupAtPrompt,        // SIGHUP to the whole process group there: the terminal closed
};

// True while process `pid` waits in a read of its standard input.
bool reads_its_input(pid_t pid) {
  // The driver waits for its keyboard in ppoll, so that Ctrl-C can end the wait
  // (driver/keyboard_wait.h), and then reads.
  const std::string call = proc_file("/proc/" + std::to_string(pid) + "/syscall");
  return call.starts_with(std::to_string(SYS_read) + " 0x0 ") || call.starts_with(std::to_string(SYS_ppoll) + " ");
}

// Standard error without the emulator's own messages, which follow the line saying so
// up to the next line of the driver's.
std::string bridge_lines(const std::string& err) {
  std::string kept;
  bool messages = false;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    const bool drivers = line.starts_with("Cannot execute ") || line.starts_with("korvanel: ") ||
                         line.starts_with("Error in EXE file");
    if (drivers) messages = line.ends_with("; its messages follow");
    if (drivers || !messages) kept += line + "\n";
  }
  return kept;
}

struct StandInRow {
  const char* name;
  const char* mode;  // DOSBOX_STANDIN_MODE; nullptr: the emulator is /bin/true
  const char* input;
  Act act;
  int exit_code;  // -1: ended by `signal`
  int signal;
  std::string out;
  std::string err;
  std::vector<std::string> requests;  // what the emulator was asked to start
  std::string trace;                  // a text the trace holds; empty: not looked at
  int runs = 1;                       // a race is run this often
};

// How the driver ends after each TIVOR.EXE that failed with `why`: it goes on to
// MELDOR.EXE, which fails too, and ends at the route prompt's 0.
std::string both_failed(std::string_view why, std::string_view messages) {
  return emulator_failed("TIVOR.EXE", why, messages) + emulator_failed("MELDOR.EXE", why, messages);
}

TEST(HostileEmulator, FailuresAreReportedSignalsActedOnNothingLeft) {
  const std::vector<std::string> both = {"D:\\TIVOR.EXE", "D:\\MELDOR.EXE"};
  const std::vector<std::string> first = {"D:\\TIVOR.EXE"};
  const std::string not_run = "TIVOR.EXE, a DOS program, not run: DOSBox ";
  const StandInRow rows[] = {
      // The stand-in itself, answering as the session server does.
      {"answers", "answer", "0\n", Act::Nothing, 0, 0, prompt_output(), "", both, ""},
      // The answer and the signal at once: the driver ends by the signal, and the route
      // (whose next step after "1" would wipe *.AUX, KEEP.AUX with it) goes no further.
      {"answers just as SIGTERM comes", "answer+TERM", "1\nY\n", Act::Nothing, -1, SIGTERM, "", "", first, "", 100},
      {"answers just as SIGHUP comes", "answer+HUP", "1\nY\n", Act::Nothing, -1, SIGHUP, "", "", first, "", 20},
      {"ends with status 0 without answering", "exit0", "0\n", Act::Nothing, 0, 0, prompt_output(),
       both_failed("ended with status 0 before the program did", "dosbox stand-in: exit0\n"), both,
       not_run + "ended with status 0 before the program did"},
      {"dies by SIGABRT", "abort", "0\n", Act::Nothing, 0, 0, prompt_output(),
       both_failed("was ended by signal 6", "dosbox stand-in: abort\n"), both, not_run + "was ended by signal 6"},
      {"is /bin/true", nullptr, "0\n", Act::Nothing, 0, 0, prompt_output(),
       both_failed("ended with status 0 before the program did", ""), {}, not_run + "ended with status 0 before the program did"},
      // A status file without the request's token is what a DOS program can write: not
      // taken, the driver waits for the real answer (until SIGTERM here).
      {"an answer without the token", "forge", "1\nY\n", Act::TermOnceForged, -1, SIGTERM, "", "", first, ""},
      // A session kept between two programs ends with its driver too.
      {"SIGTERM during a host program after a DOS program", "answer", "1\nY\n", Act::TermDuringHostProgram, -1,
       SIGTERM, "", "", first, ""},
      {"SIGTERM at the route prompt", "answer", "", Act::TermAtPrompt, -1, SIGTERM, prompt_output(), "", both, ""},
      {"the terminal closed at the route prompt", "answer", "", Act::HupGroupAtPrompt, -1, SIGHUP, prompt_output(),
       "", both, ""},
  };
  for (const StandInRow& row : rows) {
    for (int attempt = 0; attempt < row.runs; ++attempt) {
      SCOPED_TRACE(std::string(row.name) + (row.runs > 1 ? ", run " + std::to_string(attempt + 1) : ""));
      Package package(kTinyDosProgram);
      RunOptions options = package.options(row.input);
      options.env["KORVANEL_DOSBOX"] = row.mode ? dosbox_standin_binary().string() : "/bin/true";
      if (row.mode) options.env["DOSBOX_STANDIN_MODE"] = row.mode;
      if (row.act == Act::TermDuringHostProgram) {
        fs::remove(package.bin() / "MELDOR.EXE");
        fs::create_symlink(standin_binary(), package.bin() / "MELDOR.EXE");
        write_scenario(package.work(), "MELDOR.EXE * sleep 30\n");
      }
      // A dying emulator may leave a core file in its current directory.
      if (row.mode && std::string_view(row.mode) == "abort") {
        options.args = {"-c", "ulimit -c unlimited 2>/dev/null; exec \"$0\"", options.program.string()};
        options.program = "/bin/sh";
      }
      // At the prompt the keyboard is a pipe that stays open and silent.
      int keyboard = -1;
      if (row.act == Act::TermAtPrompt || row.act == Act::HupGroupAtPrompt) {
        const fs::path fifo = package.scratch("keyboard");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        keyboard = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        options.args = {"-c", "exec \"$0\" <\"$1\"", options.program.string(), fifo.string()};
        options.program = "/bin/sh";
      }
      const fs::path host_log = package.work() / "standin.log";
      std::optional<std::chrono::steady_clock::time_point> forged_at;
      options.while_running = [&](pid_t driver) {
        switch (row.act) {
          case Act::Nothing:
            return true;
          case Act::TermOnceForged:
            if (!forged_at && package.recorded("forged")) forged_at = std::chrono::steady_clock::now();
            if (!forged_at || std::chrono::steady_clock::now() - *forged_at < 1s) return false;
            ::kill(driver, SIGTERM);
            return true;
          case Act::TermDuringHostProgram:
            if (lines_of(host_log).empty()) return false;
            ::kill(driver, SIGTERM);
            return true;
          case Act::TermAtPrompt:
          case Act::HupGroupAtPrompt:
            if (package.requests().size() < 2 || !reads_its_input(driver)) return false;
            if (row.act == Act::TermAtPrompt) ::kill(driver, SIGTERM);
            else ::kill(-driver, SIGHUP);
            return true;
        }
        return true;
      };
      const TreeSnapshot user_files = package.user_files();
      const TreeSnapshot path_folder = snapshot_tree(package.bin());
      const RunResult result = run(options);
      if (keyboard >= 0) ::close(keyboard);

      EXPECT_FALSE(result.timed_out) << result;
      if (row.exit_code >= 0) {
        EXPECT_TRUE(result.exited()) << result;
        EXPECT_EQ(result.exit_code, row.exit_code) << result;
      } else {
        EXPECT_EQ(result.signal, row.signal) << result;
      }
      EXPECT_EQ(visible(result.out), visible(row.out));
      EXPECT_EQ(visible(result.err), visible(row.err));
      EXPECT_EQ(package.requests(), row.requests);
      EXPECT_EQ(tree_differences(user_files, package.user_files()), std::vector<std::string>{})
          << "the user's files changed";
      if (!row.trace.empty()) {
        EXPECT_NE(read_file(package.trace()).find(row.trace), std::string::npos) << read_file(package.trace());
      }
      expect_nothing_left_behind(package, path_folder);
    }
  }
}

// SIGKILL leaves the driver no chance: the emulator must die with it all the same, and
// the private folder it leaves is removed by the next run that starts an emulator.
TEST(HostileEmulator, EmulatorOfADriverKilledOutrightEndsAndItsFolderGoes) {
  Package package(kTinyDosProgram);
  RunOptions options = package.options("1\nY\n");
  options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
  options.env["DOSBOX_STANDIN_MODE"] = "hang";
  options.while_running = [&](pid_t driver) {
    if (!package.recorded("request")) return false;
    ::kill(driver, SIGKILL);
    return true;
  };
  const TreeSnapshot path_folder = snapshot_tree(package.bin());
  const RunResult killed = run(options);
  ASSERT_EQ(killed.signal, SIGKILL) << killed;
  const std::vector<pid_t> left = emulators_left(package, 3s);
  EXPECT_TRUE(left.empty()) << "the emulator outlived its driver by 3 s: pid " << (left.empty() ? 0 : left[0]);
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  EXPECT_EQ(package.private_folders().size(), 1u) << "the killed driver's folder should be there to be removed";

  options = package.options("0\n");
  options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
  options.env["DOSBOX_STANDIN_MODE"] = "answer";
  const RunResult next = run(options);
  ASSERT_TRUE(next.exited()) << next;
  EXPECT_EQ(next.exit_code, 0) << next;
  EXPECT_TRUE(fs::exists(package.work() / "KEEP.AUX"));
  expect_nothing_left_behind(package, path_folder);
}

// KORVANEL_DOSBOX as a script that starts the emulator without exec, as a user's
// wrapper may: the emulator is then the script's child, not the driver's.
fs::path wrapper_of(const Package& package, const fs::path& emulator) {
  const fs::path script = package.scratch("dosbox-wrapper");
  write_file(script, "#!/bin/sh\n'" + emulator.string() + "' \"$@\"\necho wrapper: $? >&2\n");
  fs::permissions(script, fs::perms(0755));
  return script;
}

// A SIGTERM at any moment of the emulator's start or first program ends the driver
// within a few seconds, even when the emulator takes no notice of it (DOSBox caught at
// its start may hang on a lock of its own): what a service manager or `timeout` sends
// must end the driver. Also behind a wrapper script, whose emulator goes too. The runs
// go side by side, each the driver's own.
TEST(HostileEmulator, SigtermAtAnyMomentOfTheStartEndsTheDriverWithinAFewSeconds) {
  struct Attempt {
    std::chrono::milliseconds delay{};
    bool wrapped = false;
    std::unique_ptr<Package> package;
    fs::path emulator;
    TreeSnapshot path_folder;
    RunResult result;
    std::chrono::steady_clock::duration after_signal{};
  };
  std::vector<Attempt> attempts;
  for (const bool wrapped : {false, true}) {
    for (const int ms : {0, 2, 5, 10, 20, 40, 80, 160, 320}) {
      auto package = std::make_unique<Package>(kTinyDosProgram);
      // Written before any run starts: a script open for writing in one thread while
      // another forks could not be started ("Text file busy").
      const fs::path emulator = wrapped ? wrapper_of(*package, dosbox_standin_binary()) : dosbox_standin_binary();
      Attempt& attempt = attempts.emplace_back();
      attempt.delay = std::chrono::milliseconds(ms);
      attempt.wrapped = wrapped;
      attempt.package = std::move(package);
      attempt.emulator = emulator;
    }
  }
  std::vector<std::thread> runs;
  for (Attempt& attempt : attempts) {
    runs.emplace_back([&attempt] {
      Package& package = *attempt.package;
      RunOptions options = package.options("0\n");
      options.env["KORVANEL_DOSBOX"] = attempt.emulator.string();
      options.env["DOSBOX_STANDIN_MODE"] = "deaf-hang";
      options.timeout = 30s;
      attempt.path_folder = snapshot_tree(package.bin());
      const auto started = std::chrono::steady_clock::now();
      std::optional<std::chrono::steady_clock::time_point> sent;
      options.while_running = [&](pid_t driver) {
        if (std::chrono::steady_clock::now() - started < attempt.delay) return false;
        sent = std::chrono::steady_clock::now();
        ::kill(driver, SIGTERM);
        return true;
      };
      attempt.result = run(options);
      if (sent) attempt.after_signal = std::chrono::steady_clock::now() - *sent;
    });
  }
  for (std::thread& run : runs) run.join();
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(std::to_string(attempt.delay.count()) + " ms" + (attempt.wrapped ? ", behind a wrapper" : ""));
    EXPECT_FALSE(attempt.result.timed_out) << attempt.result;
    EXPECT_EQ(attempt.result.signal, SIGTERM) << attempt.result;
    EXPECT_LT(attempt.after_signal, 6s) << "the driver outlived the SIGTERM";
    expect_nothing_left_behind(*attempt.package, attempt.path_folder);
  }
}

// In a terminal the driver waits up to five seconds for the emulator to connect the
// console link, which the stand-in never does: a SIGTERM meanwhile ends the driver at
// once and takes the emulator, started behind a wrapper here, with it.
TEST(HostileEmulator, SigtermWhileTheConsoleLinkWaitsEndsTheDriverAndTheEmulator) {
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  Package package(kTinyDosProgram);
  RunOptions options = package.options("");
  options.env["KORVANEL_DOSBOX"] = wrapper_of(package, dosbox_standin_binary()).string();
  options.env["DOSBOX_STANDIN_MODE"] = "deaf-hang";
  const TreeSnapshot path_folder = snapshot_tree(package.bin());
  std::string unset, set;  // env takes its -u options before the settings
  for (const auto& [name, value] : options.env) (value ? set : unset) += value ? name + "=" + quoted(*value) + " " : "-u " + name + " ";
  const fs::path pid_file = package.scratch("driver.pid");
  Tmux terminal(package.scratch(""));
  const std::string command = "cd " + quoted(package.work().string()) + " && env " + unset + set + "sh -c " +
                              quoted("echo $$ > " + pid_file.string() + "; exec " + korvanel_binary().string()) +
                              "; echo \"[exit $?]\"; sleep 60";
  ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command}).exit_code, 0);
  // The driver's first step runs TIVOR.EXE: the emulator starts at once.
  for (int i = 0; i < 500 && !package.recorded("start"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(package.recorded("start")) << terminal.screen();
  std::this_thread::sleep_for(300ms);  // well inside the wait for the link
  const pid_t driver = std::stoi(read_file(pid_file));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(driver, SIGTERM), 0);
  const std::string screen = terminal.wait_for("[exit ");
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s) << "the driver waited for the link first";
  EXPECT_NE(screen.find("[exit 143]"), std::string::npos) << screen;
  expect_nothing_left_behind(package, path_folder);
}

// KORVANEL_DOSBOX_CONF is read as DOSBox reads it: whole, through a link. A mount of C:
// two MiB into a linked file is found and named, and no emulator is started for it.
TEST(HostileEmulator, AMountDeepInALinkedUserConfigurationIsRefused) {
  Package package(kTinyDosProgram);
  std::string text = "[autoexec]\n";
  int lines = 1;
  for (; text.size() < (2u << 20); ++lines) text += "rem nothing to see here, for two MiB\n";
  text += "z:mount \"c\" /tmp\n";
  write_file(package.scratch("real.conf"), text);
  fs::create_symlink(package.scratch("real.conf"), package.scratch("user.conf"));
  RunOptions options = package.options("0\n");
  options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
  options.env["KORVANEL_DOSBOX_CONF"] = package.scratch("user.conf").string();
  const TreeSnapshot path_folder = snapshot_tree(package.bin());
  const RunResult result = run(options);
  EXPECT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  std::string err;
  for (const char* program : {"TIVOR.EXE", "MELDOR.EXE"})
    err += "Cannot execute " + std::string(program) + " under DOSBox: KORVANEL_DOSBOX_CONF (" +
           package.scratch("user.conf").string() + ") line " + std::to_string(lines + 1) +
           " (z:mount \"c\" /tmp) mounts C:, which the bridge keeps for the working directory\n";
  EXPECT_EQ(visible(result.err), visible(err));
  EXPECT_FALSE(package.recorded("start")) << "an emulator was started";
  expect_nothing_left_behind(package, path_folder);
}

// With few file descriptors a program may not run, but it is said so, one line each,
// and nothing of the bridge is left behind. (Below 6 the driver's own files may find no
// descriptor either, depending on what the test runner leaves open.)
TEST(HostileEmulator, FewFileDescriptorsGiveAMessageAndLeaveNothing) {
#if defined(KORVANEL_E2E_CROSS_BUILD)
  GTEST_SKIP() << "qemu-user itself needs more file descriptors than the limits tried leave";
#elif defined(KORVANEL_PROGRAMS_SANITIZED)
  GTEST_SKIP() << "the sanitizers' own checks need file descriptors (their reports are then false)";
#endif
  for (int limit = 6; limit <= 8; ++limit) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    Package package(kTinyDosProgram);
    RunOptions options = package.options("0\n");
    options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
    options.args = {"-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\"", korvanel_binary().string()};
    options.program = "/bin/sh";
    const TreeSnapshot user_files = package.user_files();
    const TreeSnapshot path_folder = snapshot_tree(package.bin());
    const RunResult result = run(options);

    EXPECT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.out, prompt_output());
    std::istringstream lines(bridge_lines(result.err));
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("Cannot execute TIVOR.EXE") || line.starts_with("Cannot execute MELDOR.EXE") ||
                  line.starts_with("korvanel: cannot write the trace file"))
          << line;
    }
    EXPECT_EQ(tree_differences(user_files, package.user_files()), std::vector<std::string>{});
    expect_nothing_left_behind(package, path_folder);
  }
}


// The DOS stand-in with its log under another name (OTHER01.LOG), to tell two copies
// of it apart by what they leave.
std::string dos_standin_logging_elsewhere() {
  std::string program = read_file(kDosStandinCom);
  const std::size_t at = program.find("STANDIN.LOG");
  if (at != std::string::npos) program.replace(at, 11, "OTHER01.LOG");
  return program;
}

struct DosboxRow {
  const char* name;
  std::string scenario;  // the DOS stand-in's (standin.scn)
  std::function<void(Package&, RunOptions&)> prepare;
  std::function<std::string(const Package&)> err;  // standard error, all of it
  std::vector<std::string> programs_run;          // the DOS stand-in's log
  std::string trace;                              // a text the trace holds; empty: not looked at
  // While the driver runs; true once it is done with the driver.
  std::function<bool(const Package&, pid_t)> act = nullptr;
  std::string out_holds = "";  // a text standard output holds
  bool stopped_by_ctrl_c = false;  // the Ctrl-C that ends a program stops the run there
};

std::function<std::string(const Package&)> just(std::string text) {
  return [text](const Package&) { return text; };
}

std::string passed_over(const fs::path& interpreter) {
  return "korvanel: " + interpreter.string() +
         " is a DOS program, which cannot carry out commands here; the built-in interpreter carries them out\n";
}

TEST(DosBridgeHostile, ProgramsAndSettingsReachNothingButTheirOwn) {
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  // Each line the DOS stand-in's name and its tail as DOS gave it.
  const std::vector<std::string> both = {"TIVOR.EXE 10 ", "MELDOR.EXE 01 "};
  const auto conf = [](std::string text) {
    return [text](Package& package, RunOptions& options) {
      write_file(package.scratch("user.conf"), text);
      options.env["KORVANEL_DOSBOX_CONF"] = package.scratch("user.conf").string();
    };
  };
  const auto dos_interpreter = [](const fs::path& file) {
    write_file(file, kTinyDosProgram);
    fs::permissions(file, fs::perms(0755));
  };
  const std::string exited = "ended with status 0 before the program did";
  const DosboxRow rows[] = {
      // D: holds the copies of the PATH programs: what a program does there stays in the
      // private folder (MELDOR.EXE sees what TIVOR.EXE wrote), and no other drive is a
      // folder of the host.
      {"a PATH program writes and deletes on the drives after C:",
       [] {
         std::string scenario;
         for (const char drive : {'D', 'E', 'F', 'G'}) {
           const std::string at = std::string(1, drive) + ":\\";
           scenario += "TIVOR.EXE * write " + at + "PWNED.TXT pwned\n" + "TIVOR.EXE * remove " + at + "VICTIM.TXT\n";
         }
         return scenario + "TIVOR.EXE * remove D:\\TIVOR.EXE\nMELDOR.EXE * found D:\\PWNED.TXT D: written\n";
       }(),
       [](Package& package, RunOptions&) { write_file(package.bin() / "VICTIM.TXT", "not for DOS\r\n"); },
       just(""), both, "", nullptr, "D: written\n"},
      // What a program writes as the bridge's status file (the number of the first
      // request, not its token) is no answer: the driver waits for the program, which
      // Ctrl-C ends, and with it the run.
      {"a program writes the answer file itself, then goes on running",
       std::string("TIVOR.EXE * write Y:\\STATUS.BIN \x01") + "AAAAAAAAAAAAAAAA\n" + "TIVOR.EXE * hang\n", nullptr,
       just(""), {"TIVOR.EXE 10 "}, "",
       [written_at = std::optional<std::chrono::steady_clock::time_point>()](const Package& package,
                                                                              pid_t driver) mutable {
         bool written = false;
         for (const std::string& folder : package.private_folders())
           written = written || fs::exists(package.tmp() / folder / "y" / "STATUS.BIN");
         if (!written) return false;
         if (!written_at) written_at = std::chrono::steady_clock::now();
         if (std::chrono::steady_clock::now() - *written_at < 1s) return false;
         EXPECT_EQ(package.dos_log(), std::vector<std::string>{"TIVOR.EXE 10 "}) << "the driver went on";
         ::kill(-driver, SIGINT);
         return true;
       },
       "", true},
      {"KORVANEL_DOSBOX_CONF mounts C:", "", conf("[autoexec]\nmount c /tmp\n"),
       [](const Package& package) {
         std::string err;
         for (const char* program : {"TIVOR.EXE", "MELDOR.EXE"})
           err += "Cannot execute " + std::string(program) + " under DOSBox: KORVANEL_DOSBOX_CONF (" +
                  package.scratch("user.conf").string() +
                  ") line 2 (mount c /tmp) mounts C:, which the bridge keeps for the working directory\n";
         return err;
       },
       {}, "TIVOR.EXE, a DOS program, not run: KORVANEL_DOSBOX_CONF ("},
      // A mount no reading of the lines can see (DOSBox's MOUNT.COM copied under another
      // name) is undone before the bridge mounts its drives: the programs run on the
      // working directory all the same, and the copy's folder is left as it was.
      {"KORVANEL_DOSBOX_CONF mounts C: and Y: with a copy of MOUNT.COM", "",
       [](Package& package, RunOptions& options) {
         fs::create_directories(package.scratch("other"));
         write_file(package.scratch("user.conf"), "[autoexec]\nmount e " + package.scratch("other").string() +
                                                     "\ncopy z:\\mount.com e:\\m.com\ne:\\m c " +
                                                     package.scratch("other").string() + "\ne:\\m y " +
                                                     package.scratch("other").string() + "\n");
         options.env["KORVANEL_DOSBOX_CONF"] = package.scratch("user.conf").string();
       },
       just(""), both, ""},
      // DOSBox's own messages follow each line; only the bridge's lines are compared.
      {"KORVANEL_DOSBOX_CONF ends the emulator at once", "", conf("[autoexec]\nexit\n"),
       just(emulator_failed("TIVOR.EXE", exited, "") + emulator_failed("MELDOR.EXE", exited, "")), {},
       "TIVOR.EXE, a DOS program, not run: DOSBox " + exited},
      {"ten bytes of MZ and junk", "",
       [](Package& package, RunOptions&) { write_file(package.bin() / "TIVOR.EXE", "MZ\x01\x02junk\xFF\xFF"); },
       just("Error in EXE file - TIVOR.EXE\n"), {"MELDOR.EXE 01 "},
       "TIVOR.EXE, a DOS program, not run: Error in EXE file"},
      {"command.com here is a DOS program", "",
       [&](Package& package, RunOptions&) { dos_interpreter(package.work() / "command.com"); },
       [](const Package& package) { return passed_over(fs::canonical(package.work()) / "command.com"); }, both, ""},
      {"COMSPEC is a DOS program", "",
       [&](Package& package, RunOptions& options) {
         dos_interpreter(package.scratch("DOSCMD.COM"));
         options.env["COMSPEC"] = package.scratch("DOSCMD.COM").string();
       },
       [](const Package& package) { return passed_over(package.scratch("DOSCMD.COM")); }, both, ""},
  };
  for (const DosboxRow& row : rows) {
    SCOPED_TRACE(row.name);
    Package package(read_file(kDosStandinCom));
    write_scenario(package.work(), row.scenario);
    RunOptions options = package.options("0\n");
    if (row.prepare) row.prepare(package, options);
    if (row.act) options.while_running = [&](pid_t driver) { return row.act(package, driver); };
    const TreeSnapshot user_files = package.user_files();
    const TreeSnapshot path_folder = snapshot_tree(package.bin());
    const RunResult result = run(options);

    if (row.stopped_by_ctrl_c) {
      EXPECT_EQ(result.signal, SIGINT) << result;
    } else {
      EXPECT_TRUE(result.exited()) << result;
      EXPECT_EQ(result.exit_code, 0) << result;
    }
    EXPECT_EQ(visible(bridge_lines(result.err)), visible(row.err(package)));
    EXPECT_EQ(package.dos_log(), row.programs_run);
    EXPECT_NE(result.out.find(row.out_holds), std::string::npos) << result;
    EXPECT_EQ(tree_differences(user_files, package.user_files()), std::vector<std::string>{})
        << "the user's files changed";
    if (!row.trace.empty()) {
      EXPECT_NE(read_file(package.trace()).find(row.trace), std::string::npos) << read_file(package.trace());
    }
    expect_nothing_left_behind(package, path_folder);
  }
}

// The same with DOSBox itself: SIGTERM at moments across its start (it reads its
// configuration, connects nothing here, starts the server, runs the first program, which
// waits for ever), every second time behind a wrapper script. Each run ends by the
// signal within a few seconds, and leaves no emulator and no folder. One run at a time:
// the emulator's start is what is timed.
TEST(DosBridgeHostile, SigtermAtAnyMomentOfTheStartEndsTheDriverWithinAFewSeconds) {
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  std::optional<fs::path> dosbox;
  for (std::string_view path = std::getenv("PATH"); !dosbox && !path.empty();) {
    const std::size_t colon = path.find(':');
    const fs::path candidate = fs::path(std::string(path.substr(0, colon))) / "dosbox";
    if (::access(candidate.c_str(), X_OK) == 0) dosbox = candidate;
    path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
  }
  ASSERT_TRUE(dosbox.has_value()) << "no dosbox along PATH";
  for (int step = 0; step <= 16; ++step) {
    const auto delay = std::chrono::milliseconds(step * 75);
    const bool wrapped = step % 2 == 1;
    SCOPED_TRACE(std::to_string(delay.count()) + " ms" + (wrapped ? ", behind a wrapper" : ""));
    Package package(read_file(kDosStandinCom));
    write_scenario(package.work(), "TIVOR.EXE * hang\n");
    RunOptions options = package.options("0\n");
    options.env["KORVANEL_DOSBOX"] = wrapped ? wrapper_of(package, *dosbox).string() : dosbox->string();
    options.timeout = 30s;
    const TreeSnapshot path_folder = snapshot_tree(package.bin());
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> sent;
    options.while_running = [&](pid_t driver) {
      if (std::chrono::steady_clock::now() - started < delay) return false;
      sent = std::chrono::steady_clock::now();
      ::kill(driver, SIGTERM);
      return true;
    };
    const RunResult result = run(options);
    ASSERT_TRUE(sent.has_value()) << result;
    EXPECT_FALSE(result.timed_out) << result;
    EXPECT_EQ(result.signal, SIGTERM) << result;
    EXPECT_LT(std::chrono::steady_clock::now() - *sent, 6s) << "the driver outlived the SIGTERM";
    expect_nothing_left_behind(package, path_folder);
  }
}

// An emulator that ends by itself (here at an `exit` in the user's [autoexec], before
// the bridge's own commands) is reported as what it is, with its messages, in a terminal
// (where the console link, closed as DOSBox ends, is not taken for a link that broke) as
// piped; kcmd then ends with 1, a program it could not run, never by a signal.
TEST(DosBridgeHostile, AnEmulatorThatEndsByItselfIsReportedSoInATerminalAsPiped) {
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string report = "Cannot execute TIVOR.EXE: DOSBox ended with status 0 before the program did; its messages follow\n";
  for (const bool in_terminal : {true, false}) {
    SCOPED_TRACE(in_terminal ? "in a terminal" : "piped");
    Package package(read_file(kDosStandinCom));
    write_file(package.work() / "TIVOR.EXE", read_file(kDosStandinCom));
    write_file(package.scratch("user.conf"), "[autoexec]\nexit\n");
    RunOptions options = package.options("");
    options.program = kcmd_binary();
    options.args = {"/c", "TIVOR.EXE"};
    options.env["KORVANEL_DOSBOX_CONF"] = package.scratch("user.conf").string();
    std::string err;
    std::string status;
    if (in_terminal) {
      std::string unset, set;  // env takes its -u options before the settings
      for (const auto& [name, value] : options.env) (value ? set : unset) += value ? name + "=" + quoted(*value) + " " : "-u " + name + " ";
      const std::string settings = unset + set;
      Tmux terminal(package.scratch(""));
      const fs::path err_file = package.scratch("err.txt");
      const std::string command = "cd " + quoted(package.work().string()) + " && env " + settings +
                                  quoted(kcmd_binary().string()) + " /c TIVOR.EXE 2>" + quoted(err_file.string()) +
                                  "; echo \"[exit $?]\"; sleep 60";
      ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command}).exit_code, 0);
      const std::string screen = terminal.wait_for("[exit ");
      status = screen.substr(screen.find("[exit "), screen.find(']', screen.find("[exit ")) - screen.find("[exit ") + 1);
      err = read_file(err_file);
    } else {
      const RunResult result = run(options);
      EXPECT_TRUE(result.exited()) << result;
      status = "[exit " + std::to_string(result.exit_code) + "]";
      err = result.err;
    }
    EXPECT_EQ(status, "[exit 1]");
    EXPECT_TRUE(err.starts_with(report)) << visible(err);
    EXPECT_NE(err.find("DOSBox version"), std::string::npos) << "its messages do not follow:\n" << visible(err);
  }
}

// DOS tells no two names apart that differ in case only: with TIVOR.exe and tivor.exe
// side by side the emulator must run the file the program search found and the trace
// names, whichever of the two that is.
TEST(DosBridgeHostile, RunsTheFileFoundOfTwoThatDosCannotTellApart) {
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  for (const bool original_first : {true, false}) {
    SCOPED_TRACE(original_first ? "TIVOR.exe logs to standin.log" : "tivor.exe logs to standin.log");
    Package package(read_file(kDosStandinCom));
    const std::string logs_here = read_file(kDosStandinCom);
    const std::string logs_elsewhere = dos_standin_logging_elsewhere();
    ASSERT_NE(logs_here, logs_elsewhere);
    write_file(package.work() / "TIVOR.exe", original_first ? logs_here : logs_elsewhere);
    write_file(package.work() / "tivor.exe", original_first ? logs_elsewhere : logs_here);
    write_file(package.work() / "other01.log", "");
    const RunResult result = run(package.options("0\n"));
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.err, "");
    const std::string trace = read_file(package.trace());
    const bool found_upper = trace.find("/TIVOR.exe, a DOS program") != std::string::npos;
    const bool found_lower = trace.find("/tivor.exe, a DOS program") != std::string::npos;
    ASSERT_NE(found_upper, found_lower) << trace;
    const bool ran_original = found_upper == original_first;
    EXPECT_EQ(lines_of(package.work() / "standin.log"),
              (ran_original ? std::vector<std::string>{"TIVOR.EXE 10 ", "MELDOR.EXE 01 "}
                            : std::vector<std::string>{"MELDOR.EXE 01 "}));
    EXPECT_EQ(lines_of(package.work() / "other01.log"),
              (ran_original ? std::vector<std::string>{} : std::vector<std::string>{"TIVOR.EXE 10 "}));
    expect_nothing_left_behind(package, snapshot_tree(package.bin()));
  }
}

// A small file system of its own mounted on a folder, unmounted again at the end: for a
// TMPDIR that fills up. Mounting it needs the privilege to.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& folder, const char* size) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// A DOS program that fills TMPDIR (its own drive D: is there) leaves the session server
// no room for its answer: the driver must say so at once, not wait out the emulator's
// idle end, and go on.
TEST(DosBridgeHostile, TmpdirFullIsReportedAtOnceAndTheDriverGoesOn) {
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  Package package(read_file(kDosStandinCom));
  const SmallFileSystem small(package.tmp(), "1m");
  if (!small.mounted()) GTEST_SKIP() << "no file system of 1 MB can be mounted here: " << std::strerror(errno);
  write_file(package.work() / "BIG.DAT", std::string(300000, 'x'));
  std::string scenario;
  for (int copy = 1; copy <= 4; ++copy) scenario += "TIVOR.EXE * copy C:\\BIG.DAT D:\\COPY" + std::to_string(copy) + "\n";
  write_scenario(package.work(), scenario + "MELDOR.EXE * print meldor ran\n");
  RunOptions options = package.options("0\n");
  options.timeout = 30s;  // the emulator's own idle end comes after 120 s
  const TreeSnapshot user_files = package.user_files();
  const TreeSnapshot path_folder = snapshot_tree(package.bin());
  const RunResult result = run(options);

  ASSERT_FALSE(result.timed_out) << "the driver waited for an answer that could not come";
  EXPECT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_TRUE(result.err.starts_with("Cannot execute TIVOR.EXE: ")) << result;
  EXPECT_NE(bridge_lines(result.err).find("(no room left in " + package.tmp().string() + ")"),
            std::string::npos)
      << result;
  EXPECT_EQ(package.dos_log(), (std::vector<std::string>{"TIVOR.EXE 10 ", "MELDOR.EXE 01 "}));
  EXPECT_NE(result.out.find("meldor ran\n"), std::string::npos) << result;
  EXPECT_EQ(tree_differences(user_files, package.user_files()), std::vector<std::string>{});
  expect_nothing_left_behind(package, path_folder);
}

}  // namespace
}  // namespace e2e
