// Children on POSIX: posix_spawn where it can do all the command asks, fork and exec
// where the child must set itself up first (its working directory, its death with this
// process), waitpid to collect them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <utility>

#include "process/child.h"
#include "process/exec_arrays.h"
#include "process/exit_word.h"
#include "process/process.h"
#include "process/signals_posix.h"

extern char** environ;

namespace process {
namespace {

int exit_word_of(int wait_status) {
  if (WIFEXITED(wait_status)) return exit_word(HowEnded::normally, WEXITSTATUS(wait_status));
  const int sig = WTERMSIG(wait_status);
  return exit_word(sig == SIGINT ? HowEnded::by_ctrl_c : HowEnded::by_signal, sig);
}

// The command's streams above the three standard ones: not left open in the child once
// they are its standard streams (each once).
struct ExtraFds {
  int fds[3] = {};
  int count = 0;
};
ExtraFds extra_fds(const ChildCommand& command) {
  ExtraFds extra{};
  for (const int fd : {command.output_fd, command.error_fd, command.input_fd}) {
    bool seen = fd <= STDERR_FILENO;
    for (int i = 0; i < extra.count; ++i) seen = seen || extra.fds[i] == fd;
    if (!seen) extra.fds[extra.count++] = fd;
  }
  return extra;
}

char* const* environment_of(const ExecArrays& arrays) {
  return arrays.own_environment() ? environ : arrays.environment.data();
}

int spawn(const ChildCommand& command, const ExecArrays& arrays, const posix::ChildSignals& signals, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {command.input_fd, command.output_fd, command.error_fd};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] != target) posix_spawn_file_actions_adddup2(&actions, fds[target], target);
  }
  const ExtraFds extra = extra_fds(command);
  for (int i = 0; i < extra.count; ++i) posix_spawn_file_actions_addclose(&actions, extra.fds[i]);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &signals.to_default);
  posix_spawnattr_setsigmask(&attributes, &signals.mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (command.own_process_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  const int error = posix_spawn(&pid, command.program.c_str(), &actions, &attributes, arrays.argv.data(),
                                environment_of(arrays));
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// In the forked child, what failed: its errno value to the parent.
[[noreturn]] void report_failure(int report_fd) {
  const int error = errno;
  (void)!::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_in_child(const ChildCommand& command, const ExecArrays& arrays,
                                const posix::ChildSignals& signals, pid_t parent, int report_fd) {
#ifdef __linux__
  if (command.dies_with_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
  }
#endif
  (void)parent;
  if (command.own_process_group && ::setpgid(0, 0) != 0) report_failure(report_fd);
  const int fds[3] = {command.input_fd, command.output_fd, command.error_fd};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] != target && ::dup2(fds[target], target) == -1) report_failure(report_fd);
  }
  const ExtraFds extra = extra_fds(command);
  for (int i = 0; i < extra.count; ++i) ::close(extra.fds[i]);
  if (!command.working_directory.empty() && ::chdir(command.working_directory.c_str()) != 0) report_failure(report_fd);
  const struct sigaction default_action = [] {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    return action;
  }();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&signals.to_default, sig) == 1) ::sigaction(sig, &default_action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &signals.mask, nullptr);
  ::execve(command.program.c_str(), arrays.argv.data(), environment_of(arrays));
  report_failure(report_fd);
}

int fork_and_exec(const ChildCommand& command, const ExecArrays& arrays, const posix::ChildSignals& signals,
                  pid_t& pid) {
  // The exec's failure comes back through a close-on-exec pipe: nothing read means the
  // program is running.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0) exec_in_child(command, arrays, signals, parent, report[1]);
  const int fork_error = errno;
  // Here too, so that the group is there whichever of the two runs first (once the child
  // has exec'd this fails, and the child's own call has made it).
  if (pid > 0 && command.own_process_group) ::setpgid(pid, pid);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fork_error;
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got == -1 && errno == EINTR);
  ::close(report[0]);
  if (got != static_cast<ssize_t>(sizeof exec_error)) return 0;
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return exec_error;
}

}  // namespace

std::optional<Child> Child::start(const ChildCommand& command) {
  std::fflush(nullptr);  // what this process wrote comes first
  const ExecArrays arrays = exec_arrays(command);
  pid_t pid = 0;
  int error;
  {
    // SIGTERM and SIGHUP held back until the child has its own dispositions.
    posix::HeldTerminationSignals held;
    const posix::ChildSignals signals = posix::signals_for_child();
    const bool sets_itself_up = command.dies_with_parent || !command.working_directory.empty();
    error = sets_itself_up ? fork_and_exec(command, arrays, signals, pid) : spawn(command, arrays, signals, pid);
  }
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return Child(pid, command.own_process_group);
}

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)), own_group_(other.own_group_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, 0);
    own_group_ = other.own_group_;
  }
  return *this;
}

Child::~Child() { kill(); }

bool Child::has_ended() const {
  if (pid_ == 0) return true;
  siginfo_t info{};
  info.si_pid = 0;
  return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

int Child::finish() {
  if (pid_ == 0) return -1;
  siginfo_t info{};
  while (::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
  }
  // Ended but not collected, its pid cannot belong to another process yet, nor its
  // group's number to another group: what is left of the group is the child's.
  if (own_group_) ::kill(-pid_, SIGKILL);
  posix::before_collecting(pid_);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid_, &status, 0);
  } while (waited == -1 && errno == EINTR);
  pid_ = 0;
  return waited == -1 ? -1 : exit_word_of(status);
}

void Child::kill() {
  if (pid_ == 0) return;
  signal(SIGKILL);
  finish();
}

void Child::signal(int sig) const {
  if (pid_ != 0) ::kill(own_group_ ? -pid_ : pid_, sig);
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace process
