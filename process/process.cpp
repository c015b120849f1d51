#include "process/process.h"

#include "process/console_signals.h"
#include "process/termination_signals.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace process {

int exit_word(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  const int signal_number = WTERMSIG(wait_status) & 0xFF;
  return (signal_number == SIGINT ? 0x100 : 0x200) | signal_number;
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv) {
  return spawn_and_wait(program, argv, stdout, stderr);
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   std::FILE* standard_output, std::FILE* standard_error) {
  return spawn_and_wait(program, argv, ChildSetup{stdin, standard_output, standard_error, nullptr});
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   const ChildSetup& setup) {
  // What the caller wrote must come before anything the child writes.
  std::fflush(nullptr);

  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int input_fd = fileno(setup.input);
  const int output_fd = fileno(setup.output);
  const int error_fd = fileno(setup.error);
  if (input_fd != STDIN_FILENO) posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  if (output_fd != STDOUT_FILENO) posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  if (error_fd != STDERR_FILENO) posix_spawn_file_actions_adddup2(&actions, error_fd, STDERR_FILENO);
  if (output_fd > STDERR_FILENO) posix_spawn_file_actions_addclose(&actions, output_fd);
  if (error_fd > STDERR_FILENO && error_fd != output_fd)
    posix_spawn_file_actions_addclose(&actions, error_fd);
  if (input_fd > STDERR_FILENO && input_fd != output_fd && input_fd != error_fd)
    posix_spawn_file_actions_addclose(&actions, input_fd);

  std::vector<char*> environment;
  if (setup.environment) {
    for (const std::string& entry : *setup.environment) environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
  }

  int result = -1;
  {
    IgnoredConsoleSignals ignored;
    ChildRun run;  // SIGTERM and SIGHUP go on to the child
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    run.set_child_signals(attributes, ignored.to_reset_in_child());

    pid_t child = 0;
    const int spawn_error =
        posix_spawn(&child, program.c_str(), &actions, &attributes, arguments.data(),
                    setup.environment ? environment.data() : environ);
    posix_spawnattr_destroy(&attributes);
    if (spawn_error == 0) {
      run.started(child);
      const int status = run.wait();
      if (status != -1) result = exit_word(status);
    } else {
      errno = spawn_error;
    }
  }
  const int saved_errno = errno;
  posix_spawn_file_actions_destroy(&actions);
  errno = saved_errno;
  return result;
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace process
