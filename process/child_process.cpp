#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>

#include "process/process.h"
#include "process/termination_signals.h"

extern char** environ;

namespace process {
namespace {

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_in_child(const ChildCommand& command, char* const* arguments, char* const* environment,
                                const ChildRun& signals, sigset_t to_default, pid_t parent, int report_fd) {
#ifdef __linux__
  if (command.dies_with_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
  }
#endif
  (void)parent;
  const int fds[3] = {command.input_fd, command.output_fd, command.error_fd};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] != target && ::dup2(fds[target], target) == -1) {
      const int error = errno;
      (void)!::write(report_fd, &error, sizeof error);
      ::_exit(127);
    }
  }
  if (!command.working_directory.empty() && ::chdir(command.working_directory.c_str()) != 0) {
    const int error = errno;
    (void)!::write(report_fd, &error, sizeof error);
    ::_exit(127);
  }
  signals.reset_signals_in_forked_child(to_default);
  ::execve(command.program.c_str(), arguments, environment);
  const int error = errno;
  (void)!::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

bool StartedChild::has_ended() const {
  siginfo_t info{};
  info.si_pid = 0;
  return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

std::optional<StartedChild> start_child(const ChildCommand& command) {
  std::fflush(nullptr);  // what this process wrote comes first
  std::vector<char*> arguments;
  for (const std::string& argument : command.argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> environment;
  if (command.environment) {
    for (const std::string& entry : *command.environment) environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
  }
  char* const* child_environment = command.environment ? environment.data() : environ;

  // The exec's failure comes back through a close-on-exec pipe: nothing read means the
  // program is running.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  // SIGINT and SIGQUIT as system() leaves them: the default back, unless this process
  // was started ignoring them (a background job), which the child then does too.
  sigset_t to_default;
  sigemptyset(&to_default);
  for (const int sig : {SIGINT, SIGQUIT}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&to_default, sig);
  }
  const pid_t parent = ::getpid();
  pid_t pid;
  {
    ChildRun signals;  // SIGTERM and SIGHUP held back around the fork
    pid = ::fork();
    if (pid == 0) exec_in_child(command, arguments.data(), child_environment, signals, to_default, parent, report[1]);
  }
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    errno = fork_error;
    return std::nullopt;
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got == -1 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    errno = exec_error;
    return std::nullopt;
  }
  return StartedChild(pid);
}

int finish_child(StartedChild& child) {
  if (child.pid_ == 0) return -1;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child.pid_, &status, 0);
  } while (waited == -1 && errno == EINTR);
  child.pid_ = 0;
  return waited == -1 ? -1 : exit_word(status);
}

void kill_child(StartedChild& child) {
  if (child.pid_ == 0) return;
  ::kill(child.pid_, SIGKILL);
  finish_child(child);
}

}  // namespace process
