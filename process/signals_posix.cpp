// The signals of process/ on POSIX: sigaction, the handler of SIGTERM and SIGHUP, and
// what a child gets of them.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "process/console_signals.h"
#include "process/folder_removal.h"
#include "process/signals_posix.h"
#include "process/termination_list.h"
#include "process/termination_signals.h"

namespace process {
namespace {

// What the signal handler reads and writes: only lock-free objects of this type.
volatile sig_atomic_t running_child = 0;  // the pid, 0 while none runs
volatile sig_atomic_t signal_target = 0;  // what kill() is given: the pid, or minus its group
volatile sig_atomic_t passed_on = 0;      // the signal passed on to it, 0 none

// What goes with this process when a termination signal ends it. Changed only with
// the termination signals held back.
TerminationList termination_list;

// The dispositions this process changed for itself; the programs it starts get the
// default back (an ignored signal would be inherited across exec).
bool broken_pipe_ignored_here = false;
bool termination_handled_here[2] = {false, false};
constexpr int kTerminationSignals[2] = {SIGTERM, SIGHUP};
// How many of the objects alive now set SIGINT, SIGQUIT aside from a disposition that
// was not SIG_IGN.
int interrupt_set_aside = 0;
int quit_set_aside = 0;

// The holds of SIGTERM and SIGHUP alive now (strictly nested), and the mask before the
// first: the one a child gets.
int holds = 0;
sigset_t mask_before_holds;

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  return set;
}

sigset_t hold_termination_signals() {
  const sigset_t held = termination_set();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  if (holds++ == 0) mask_before_holds = before;
  return before;
}

void release_termination_signals(const sigset_t& before) {
  --holds;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

struct sigaction disposition(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return action;
}

// Async-signal-safe: ends this process by `sig` with its default action, and what is
// on the termination list first.
[[noreturn]] void end_by(int sig) {
  termination_list.for_each([](pid_t pid, const char* folder) {
    if (pid > 1 || pid < -1) ::kill(pid, SIGKILL);
    if (folder[0] != '\0') remove_folder_in_signal_handler(folder);
  });
  const struct sigaction default_action = disposition(SIG_DFL);
  ::sigaction(sig, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), sig);
  ::_exit(128 + sig);  // not reached: the default action of both signals ends the process
}

extern "C" void on_termination_signal(int sig) {
  const int saved_errno = errno;
  const pid_t child = running_child;
  const pid_t target = signal_target;
  if (child == 0) end_by(sig);
  if (passed_on == 0) passed_on = sig;
  ::kill(target, sig);
  errno = saved_errno;
}

volatile sig_atomic_t interrupts = 0;
extern "C" void count_interrupt(int) { interrupts = interrupts + 1; }

}  // namespace

// The termination signals.

void ignore_broken_pipe() {
  const struct sigaction ignore = disposition(SIG_IGN);
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  if (before.sa_handler != SIG_IGN) broken_pipe_ignored_here = true;
}

void pass_on_termination_signals() {
  struct sigaction handler = disposition(on_termination_signal);
  handler.sa_mask = termination_set();  // one handler at a time
  handler.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    struct sigaction before {};
    ::sigaction(kTerminationSignals[i], nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    ::sigaction(kTerminationSignals[i], &handler, nullptr);
    termination_handled_here[i] = true;
  }
}

void end_by_signal(int sig) {
  std::fflush(nullptr);
  end_by(sig);
}

EndsWithThisProcess::EndsWithThisProcess(pid_t pid, const std::string& folder, bool whole_group) {
  const sigset_t before = hold_termination_signals();
  entry_ = termination_list.add(whole_group && pid > 1 ? -pid : pid, folder);
  release_termination_signals(before);
}

EndsWithThisProcess::~EndsWithThisProcess() {
  if (entry_ < 0) return;
  const sigset_t before = hold_termination_signals();
  termination_list.remove(entry_);
  release_termination_signals(before);
}

struct TerminationSignalsHeld::Saved {
  sigset_t before;
};

TerminationSignalsHeld::TerminationSignalsHeld() : saved_(new Saved{hold_termination_signals()}) {}
TerminationSignalsHeld::~TerminationSignalsHeld() { release_termination_signals(saved_->before); }

struct ChildRun::Saved {
  sigset_t before;
};

ChildRun::ChildRun() : saved_(new Saved{hold_termination_signals()}) {}

ChildRun::~ChildRun() {
  running_child = 0;
  release_termination_signals(saved_->before);
}

void ChildRun::started(pid_t child, bool whole_group) {
  signal_target = whole_group && child > 1 ? -child : child;
  running_child = child;
  ::pthread_sigmask(SIG_SETMASK, &saved_->before, nullptr);
}

int ChildRun::stop_passing_on() {
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  running_child = 0;
  return passed_on;
}

int ChildRun::signal_passed_on() const { return passed_on; }

void ChildRun::end_if_passed_on() {
  if (const int sig = passed_on; sig != 0) end_by_signal(sig);
}

// The console's signals.

struct IgnoredConsoleSignals::Saved {
  struct sigaction interrupt {};
  struct sigaction quit {};
};

IgnoredConsoleSignals::IgnoredConsoleSignals() : saved_(new Saved) {
  const struct sigaction ignore = disposition(SIG_IGN);
  ::sigaction(SIGINT, &ignore, &saved_->interrupt);
  ::sigaction(SIGQUIT, &ignore, &saved_->quit);
  if (saved_->interrupt.sa_handler != SIG_IGN) ++interrupt_set_aside;
  if (saved_->quit.sa_handler != SIG_IGN) ++quit_set_aside;
}

IgnoredConsoleSignals::~IgnoredConsoleSignals() {
  ::sigaction(SIGINT, &saved_->interrupt, nullptr);
  ::sigaction(SIGQUIT, &saved_->quit, nullptr);
  if (saved_->interrupt.sa_handler != SIG_IGN) --interrupt_set_aside;
  if (saved_->quit.sa_handler != SIG_IGN) --quit_set_aside;
}

struct CountedConsoleInterrupts::Saved {
  struct sigaction interrupt {};
  struct sigaction quit {};
};

CountedConsoleInterrupts::CountedConsoleInterrupts() : saved_(new Saved) {
  interrupts = 0;
  const struct sigaction count = disposition(count_interrupt);
  ::sigaction(SIGINT, nullptr, &saved_->interrupt);
  if (saved_->interrupt.sa_handler != SIG_IGN) ::sigaction(SIGINT, &count, nullptr);
  const struct sigaction ignore = disposition(SIG_IGN);
  ::sigaction(SIGQUIT, &ignore, &saved_->quit);
  if (saved_->quit.sa_handler != SIG_IGN) ++quit_set_aside;
}

CountedConsoleInterrupts::~CountedConsoleInterrupts() {
  ::sigaction(SIGINT, &saved_->interrupt, nullptr);
  ::sigaction(SIGQUIT, &saved_->quit, nullptr);
  if (saved_->quit.sa_handler != SIG_IGN) --quit_set_aside;
}

int CountedConsoleInterrupts::count() const { return interrupts; }

void pass_on_interrupt(pid_t pid, bool whole_group) {
  if (pid > 1) ::kill(whole_group ? -pid : pid, SIGINT);
}

// What the children get.

namespace posix {

ChildSignals signals_for_child() {
  ChildSignals signals;
  sigemptyset(&signals.to_default);
  if (broken_pipe_ignored_here) sigaddset(&signals.to_default, SIGPIPE);
  for (int i = 0; i < 2; ++i) {
    if (termination_handled_here[i]) sigaddset(&signals.to_default, kTerminationSignals[i]);
  }
  for (const auto& [sig, set_aside] : {std::pair{SIGINT, interrupt_set_aside}, std::pair{SIGQUIT, quit_set_aside}}) {
    struct sigaction now {};
    if (set_aside > 0 || (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN))
      sigaddset(&signals.to_default, sig);
  }
  if (holds > 0) {
    signals.mask = mask_before_holds;
  } else {
    ::pthread_sigmask(SIG_SETMASK, nullptr, &signals.mask);
  }
  return signals;
}

HeldTerminationSignals::HeldTerminationSignals() : before_(hold_termination_signals()) {}
HeldTerminationSignals::~HeldTerminationSignals() { release_termination_signals(before_); }

void before_collecting(pid_t child) {
  if (child == 0 || running_child != child) return;
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  running_child = 0;
}

}  // namespace posix
}  // namespace process
