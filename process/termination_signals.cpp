#include "process/termination_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace process {
namespace {

// What the signal handler reads and writes: only lock-free objects of this type.
volatile sig_atomic_t running_child = 0;  // the pid, 0 while none runs
volatile sig_atomic_t passed_on = 0;      // the signal passed on to it, 0 none

// The dispositions this process changed for itself; the programs it starts get the
// default back (an ignored signal would be inherited across exec).
bool broken_pipe_ignored_here = false;
bool termination_handled_here[2] = {false, false};
constexpr int kTerminationSignals[2] = {SIGTERM, SIGHUP};

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  return set;
}

// What goes with this process when a termination signal ends it: the kept emulator and
// its private folder. Written only with the termination signals held back.
volatile sig_atomic_t companion = 0;
char folder_to_remove[4096] = {};

#ifdef __linux__
// Removes everything in the folder open as `fd`, folders in it too (to a small depth:
// the private folder is shallow), with system calls only, which a signal handler may
// make. Links are removed, never followed.
void remove_contents(int fd, int depth) {
  char buffer[4096];
  long got;
  while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      struct entry_header {
        unsigned long long inode;
        long long offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const entry_header*>(buffer + at);
      at += entry->length;
      const char* name = entry->name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (::unlinkat(fd, name, 0) == 0) continue;
      if (depth == 0) continue;
      const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) continue;
      remove_contents(inner, depth - 1);
      ::close(inner);
      ::unlinkat(fd, name, AT_REMOVEDIR);
    }
  }
}
#endif

void end_companions() {
  if (const pid_t pid = companion; pid > 0) ::kill(pid, SIGKILL);
#ifdef __linux__
  if (folder_to_remove[0] == '/') {
    const int fd = ::open(folder_to_remove, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      remove_contents(fd, 4);
      ::close(fd);
      ::rmdir(folder_to_remove);
    }
  }
#endif
}

// Async-signal-safe: ends this process by `sig` with its default action, and what goes
// with it first.
[[noreturn]] void end_by(int sig) {
  end_companions();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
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
  if (child == 0) end_by(sig);
  if (passed_on == 0) passed_on = sig;
  ::kill(child, sig);
  errno = saved_errno;
}

}  // namespace

void end_with_this_process(pid_t pid, const std::string& folder) {
  sigset_t held = termination_set();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  companion = pid;
  if (folder.size() < sizeof folder_to_remove) {
    std::memcpy(folder_to_remove, folder.c_str(), folder.size() + 1);
  } else {
    folder_to_remove[0] = '\0';
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void end_by_signal(int sig) {
  std::fflush(nullptr);
  end_by(sig);
}

void ignore_broken_pipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  if (before.sa_handler != SIG_IGN) broken_pipe_ignored_here = true;
}

void pass_on_termination_signals() {
  struct sigaction handler {};
  handler.sa_handler = on_termination_signal;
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

ChildRun::ChildRun() {
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, &mask_before_);
}

ChildRun::~ChildRun() {
  running_child = 0;
  ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

void ChildRun::set_child_signals(posix_spawnattr_t& attributes, sigset_t to_default) const {
  if (broken_pipe_ignored_here) sigaddset(&to_default, SIGPIPE);
  for (int i = 0; i < 2; ++i) {
    if (termination_handled_here[i]) sigaddset(&to_default, kTerminationSignals[i]);
  }
  posix_spawnattr_setsigdefault(&attributes, &to_default);
  posix_spawnattr_setsigmask(&attributes, &mask_before_);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

void ChildRun::reset_signals_in_forked_child(sigset_t to_default) const {
  if (broken_pipe_ignored_here) sigaddset(&to_default, SIGPIPE);
  for (int i = 0; i < 2; ++i) {
    if (termination_handled_here[i]) sigaddset(&to_default, kTerminationSignals[i]);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&to_default, sig) == 1) ::sigaction(sig, &default_action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &mask_before_, nullptr);
}

int ChildRun::signal_passed_on() const { return passed_on; }

int ChildRun::stop_passing_on() {
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  running_child = 0;
  child_ = 0;
  return passed_on;
}

void ChildRun::started(pid_t child) {
  child_ = child;
  running_child = child;
  ::pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

int ChildRun::wait() {
  siginfo_t info{};
  while (::waitid(P_PID, child_, &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
  }
  // The child has ended but is not collected yet, so its pid cannot belong to another
  // process: forget it with the signals held back, then collect it.
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  running_child = 0;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child_, &status, 0);
  } while (waited == -1 && errno == EINTR);
  child_ = 0;
  if (const int sig = passed_on; sig != 0) {
    std::fflush(nullptr);
    end_by(sig);
  }
  return waited == -1 ? -1 : status;
}

}  // namespace process
