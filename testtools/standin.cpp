// standin: one program that stands in for every sibling program of the package in the
// end-to-end tests. It is installed under the sibling programs' names (symlinks such
// as LANTERMO.EXE or GORVI.EXE), and takes its program name from the last component of
// argv[0], upper-cased, so "gorvi.exe" and "GORVI.EXE" are the same program.
//
// Every call first appends one line to `standin.log` in the working directory: the
// program name and its arguments, separated by single blanks ("MELDOR.EXE 01",
// "LANTERMO.EXE"). It then counts the call in `standin.calls` (one line "NAME COUNT"
// for each program) and carries out what the scenario file `standin.scn` in the
// working directory says for this program and this call. Without a scenario file it
// does nothing else and exits 0. The state files carry no .AUX extension, so the
// driver's wipes of the interchange files leave them alone.
//
// Scenario file: one action a line; blank lines and lines beginning with # are skipped.
//
//     <PROGRAM> <CALL> <ACTION> [ARGUMENTS]
//
// PROGRAM is a program name (case-insensitive, e.g. GORVI.EXE). CALL is a number n,
// for the n-th call of that program in this working directory (the first call is 1),
// or * for every call. The lines that apply to a call are carried out in file order.
// Fields are separated by blanks or tabs; a TEXT argument is the rest of the line
// after the one blank that follows the field before it, taken byte for byte (inner
// and trailing blanks kept; an empty TEXT is allowed).
//
//     touch FILE          create FILE empty when it is absent; keep it as it is when present
//     write FILE TEXT     FILE holds exactly TEXT followed by CR LF
//     append FILE TEXT    add TEXT and CR LF at the end of FILE (created when absent)
//     remove FILE         delete FILE; nothing happens when it is absent
//     copy SRC DST        copy SRC to DST, replacing DST
//     rename SRC DST      rename SRC to DST, replacing DST
//     print TEXT          write TEXT and "\n" to standard output
//     found FILE TEXT     the same, only when FILE exists
//     sleep SECONDS       wait SECONDS (a decimal number, fractions allowed)
//     signal NAME         end by the signal NAME (SEGV, KILL, TERM, INT, QUIT, ABRT,
//                         HUP, PIPE, USR1, USR2; "SIG" in front is allowed)
//     exit CODE           end at once with exit status CODE (0 to 255)
//
// File names are host paths relative to the working directory, used as written.
// Example: GORVI.EXE leaves LOSE.AUX behind on its second call only, and every call
// of MELDOR.EXE says hello:
//
//     GORVI.EXE  2 touch LOSE.AUX
//     MELDOR.EXE * print hello
//
// A scenario that cannot be read, or an action that fails (a copy of a missing file),
// is reported on standard error with "standin:" in front and ends the call with
// status 99, so that a broken test setup shows up at once.

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testtools/scenario.h"

namespace fs = std::filesystem;

namespace {

using standin::Action;

constexpr const char* kScenarioFile = "standin.scn";
constexpr const char* kCallsFile = "standin.calls";
constexpr const char* kLogFile = "standin.log";
constexpr int kSetupFailure = 99;

struct Failure {
  std::string message;
};

std::string program_name(const char* argv0) {
  std::string_view path = argv0 ? argv0 : "";
  // A folder part ends at a '/', on Windows at a '\\' too.
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.find_last_of('/');
#endif
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return standin::upper(path);
}

std::optional<std::vector<Action>> read_scenario() {
  std::ifstream in(kScenarioFile, std::ios::binary);
  if (!in) {
    if (!fs::exists(kScenarioFile)) return std::nullopt;
    throw Failure{std::string("cannot read ") + kScenarioFile};
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return standin::parse_scenario(text.str());
  } catch (const standin::ScenarioError& error) {
    throw Failure{std::string(kScenarioFile) + " " + error.message};
  }
}

// The files it writes, byte for byte, never inherited by what it might start.
#ifdef _WIN32
constexpr int kOwnFile = O_BINARY | O_NOINHERIT;
#else
constexpr int kOwnFile = O_CLOEXEC;
#endif

void append_bytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | kOwnFile, 0644);
  if (fd < 0) throw Failure{"cannot open " + path + ": " + std::strerror(errno)};
  // One write, so that each log line stays whole.
  const long written = static_cast<long>(::write(fd, bytes.data(), bytes.size()));
  const int saved = errno;
  ::close(fd);
  if (written != static_cast<long>(bytes.size())) {
    throw Failure{"cannot write " + path + ": " + std::strerror(saved)};
  }
}

void replace_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw Failure{"cannot write " + path};
}

void log_call(const std::string& program, int argc, char** argv) {
  std::string line = program;
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    line += argv[i];
  }
  line += '\n';
  append_bytes(kLogFile, line);
}

// Counts this call of `program` in the working directory's call file and returns its
// number (1 for the first call).
long count_call(const std::string& program) {
  std::map<std::string, long> counts;
  {
    std::ifstream in(kCallsFile);
    std::string name;
    long count = 0;
    while (in >> name >> count) counts[name] = count;
  }
  const long call = ++counts[program];
  std::ostringstream out;
  for (const auto& [name, count] : counts) out << name << ' ' << count << '\n';
  replace_file(kCallsFile, out.str());
  return call;
}

std::optional<int> signal_number(std::string_view name) {
  std::string key = standin::upper(name);
  if (key.rfind("SIG", 0) == 0) key.erase(0, 3);
#ifdef _WIN32
  // Windows has no such signals: the ends that stand for them are its own exit codes
  // (die_by_signal), for Ctrl-C and a fault alone.
  static const std::map<std::string, int> kSignals = {{"SEGV", SIGSEGV}, {"INT", SIGINT}};
#else
  static const std::map<std::string, int> kSignals = {
      {"SEGV", SIGSEGV}, {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT},
      {"QUIT", SIGQUIT}, {"ABRT", SIGABRT}, {"HUP", SIGHUP},   {"PIPE", SIGPIPE},
      {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
  };
#endif
  const auto it = kSignals.find(key);
  if (it == kSignals.end()) return std::nullopt;
  return it->second;
}

[[noreturn]] void die_by_signal(int sig) {
#ifdef _WIN32
  // Ctrl-C's own end (STATUS_CONTROL_C_EXIT) and an access violation's.
  std::cout.flush();
  ::ExitProcess(sig == SIGINT ? 0xC000013A : 0xC0000005);
#else
  // No core file: it would land in the working directory among the package's files.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  std::cout.flush();
  // The signal may have been ignored or blocked by whoever started us.
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  std::_Exit(kSetupFailure);
#endif
}

void sleep_seconds(std::string_view text) {
  char* end = nullptr;
  const std::string copy(text);
  const double seconds = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || !(seconds >= 0)) {
    throw Failure{"sleep needs a number of seconds, not \"" + copy + "\""};
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Carries out one action; returns an exit status when the action ends the call.
std::optional<int> perform(const Action& action) {
  const std::string& verb = action.verb;
  const auto& f = action.fields;
  std::error_code error;
  if (verb == "touch") {
    const int fd = ::open(f[0].c_str(), O_WRONLY | O_CREAT | kOwnFile, 0644);
    if (fd < 0) throw Failure{"cannot touch " + f[0] + ": " + std::strerror(errno)};
    ::close(fd);
  } else if (verb == "write") {
    replace_file(f[0], action.text + "\r\n");
  } else if (verb == "append") {
    append_bytes(f[0], action.text + "\r\n");
  } else if (verb == "remove") {
    fs::remove(f[0], error);
    if (error) throw Failure{"cannot remove " + f[0] + ": " + error.message()};
  } else if (verb == "copy") {
    // Removed first: MinGW's copy_file refuses to overwrite ("File exists").
    fs::remove(f[1], error);
    fs::copy_file(f[0], f[1], fs::copy_options::overwrite_existing, error);
    if (error) throw Failure{"cannot copy " + f[0] + " to " + f[1] + ": " + error.message()};
  } else if (verb == "rename") {
    fs::rename(f[0], f[1], error);
    if (error) throw Failure{"cannot rename " + f[0] + " to " + f[1] + ": " + error.message()};
  } else if (verb == "found") {
    if (fs::exists(f[0], error)) std::cout << action.text << '\n' << std::flush;
  } else if (verb == "print") {
    std::cout << action.text << '\n' << std::flush;
  } else if (verb == "sleep") {
    sleep_seconds(f[0]);
  } else if (verb == "signal") {
    const auto sig = signal_number(f[0]);
    if (!sig) throw Failure{"unknown signal " + f[0]};
    die_by_signal(*sig);
  } else if (verb == "exit") {
    const auto code = standin::parse_number(f[0]);
    if (!code || *code > 255) throw Failure{"exit needs a status from 0 to 255, not " + f[0]};
    return static_cast<int>(*code);
  }
  return std::nullopt;
}

int run(int argc, char** argv) {
  const std::string program = program_name(argc > 0 ? argv[0] : nullptr);
  log_call(program, argc, argv);
  const long call = count_call(program);
  const auto scenario = read_scenario();
  if (!scenario) return 0;
  for (const Action& action : *scenario) {
    if (!standin::applies(action, program, call)) continue;
    if (const auto status = perform(action)) return *status;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Its lines as a sibling of the Linux package writes them: LF alone.
  ::_setmode(::_fileno(stdout), O_BINARY);
  ::_setmode(::_fileno(stderr), O_BINARY);
#endif
  try {
    const int status = run(argc, argv);
    std::cout.flush();
    return status;
  } catch (const Failure& failure) {
    std::cout.flush();
    std::cerr << "standin: " << failure.message << '\n';
    return kSetupFailure;
  }
}
