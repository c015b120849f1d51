// The console's events on Windows, in place of POSIX's signals. One control handler
// (SetConsoleCtrlHandler) takes them all, on a thread the system starts for it:
// - Ctrl-C and Ctrl-Break go to every process of the console, the running child too.
//   While a child runs this process takes no notice of them (the child gets its own,
//   as system() leaves it on POSIX) or only counts them; otherwise they end it, as
//   STATUS_CONTROL_C_EXIT, the code a parent reads as an end by Ctrl-C.
// - The console's close, a logoff or a shutdown end the children (the job they are in)
//   and what is on the termination list, then this process: the system gives a few
//   seconds for it, and the child must not go on writing into the folder after the
//   driver has gone.
// Windows has no SIGPIPE: a write to a closed pipe fails and is reported.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "process/console_events_windows.h"
#include "process/console_signals.h"
#include "process/folder_removal.h"
#include "process/host_conventions.h"
#include "process/termination_list.h"
#include "process/termination_signals.h"
#include "process/windows_children.h"

namespace process {
namespace {

constexpr DWORD kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<int> interrupts_ignored{0};  // IgnoredConsoleSignals alive
std::atomic<int> interrupts_counted{0};  // CountedConsoleInterrupts alive
std::atomic<int> interrupts{0};
// Set once a console event ends this process: a child that ended meanwhile is not
// followed by another step.
std::atomic<int> ending_by{0};
std::atomic<void (*)(int)> before_console_end{nullptr};

std::mutex list_lock;
TerminationList termination_list;

// Ends what is on the termination list and this process, with `code`.
[[noreturn]] void end_with(DWORD code) {
  windows::end_all_children();
  {
    const std::lock_guard<std::mutex> hold(list_lock);
    termination_list.for_each([](pid_t pid, const char* folder) {
      if (pid > 0) {
        if (const HANDLE child = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
          ::TerminateProcess(child, kControlCExit);
          ::CloseHandle(child);
        }
      }
      if (folder[0] != '\0') remove_folder_in_signal_handler(folder);
    });
  }
  ::ExitProcess(code);
}

void tell_end(int sig) {
  if (void (*hook)(int) = before_console_end.load()) hook(sig);
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interrupts_counted.load() > 0) {
        ++interrupts;
        return TRUE;
      }
      if (interrupts_ignored.load() > 0) return TRUE;
      ending_by = SIGINT;
      tell_end(SIGINT);
      end_with(kControlCExit);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ending_by = kHangUpSignal;
      tell_end(kHangUpSignal);
      end_with(kControlCExit);
    default: return FALSE;
  }
}

void take_console_events() {
  static const bool taken = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  (void)taken;
}

}  // namespace

namespace windows {
void set_before_console_end(void (*hook)(int sig)) {
  take_console_events();
  before_console_end = hook;
}
}  // namespace windows

void ignore_broken_pipe() {}

void pass_on_termination_signals() { take_console_events(); }

void end_by_signal(int sig) {
  std::fflush(nullptr);
  end_with(sig == SIGINT ? kControlCExit : static_cast<DWORD>(128 + sig));
}

// The whole group is the job's on Windows: every child goes with this process.
EndsWithThisProcess::EndsWithThisProcess(pid_t pid, const std::string& folder, bool /*whole_group*/) {
  const std::lock_guard<std::mutex> hold(list_lock);
  entry_ = termination_list.add(pid, folder);
}

EndsWithThisProcess::~EndsWithThisProcess() {
  if (entry_ < 0) return;
  const std::lock_guard<std::mutex> hold(list_lock);
  termination_list.remove(entry_);
}

// Nothing is passed on: the console's events reach the child themselves, and the end
// by one is carried out on the handler's thread. A child that ended because of it is
// followed by nothing: this thread waits for the end.
struct ChildRun::Saved {};

ChildRun::ChildRun() : saved_(new Saved) {}
ChildRun::~ChildRun() = default;
void ChildRun::started(pid_t, bool) {}
int ChildRun::stop_passing_on() { return ending_by.load() == kHangUpSignal ? kHangUpSignal : 0; }
int ChildRun::signal_passed_on() const { return ending_by.load() == kHangUpSignal ? kHangUpSignal : 0; }
void ChildRun::end_if_passed_on() {
  if (ending_by.load() != 0) ::Sleep(INFINITE);
}

// The console's events reach the handler on a thread of its own, which takes the
// termination list's lock: there is nothing to hold back.
struct TerminationSignalsHeld::Saved {};
TerminationSignalsHeld::TerminationSignalsHeld() : saved_(new Saved) {}
TerminationSignalsHeld::~TerminationSignalsHeld() = default;

struct IgnoredConsoleSignals::Saved {};

IgnoredConsoleSignals::IgnoredConsoleSignals() : saved_(new Saved) {
  take_console_events();
  ++interrupts_ignored;
}
IgnoredConsoleSignals::~IgnoredConsoleSignals() { --interrupts_ignored; }

struct CountedConsoleInterrupts::Saved {};

CountedConsoleInterrupts::CountedConsoleInterrupts() : saved_(new Saved) {
  take_console_events();
  interrupts = 0;
  ++interrupts_counted;
}
CountedConsoleInterrupts::~CountedConsoleInterrupts() { --interrupts_counted; }
int CountedConsoleInterrupts::count() const { return interrupts.load(); }

}  // namespace process
