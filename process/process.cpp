#include "process/process.h"

#include <cerrno>
#include <optional>

#include "process/child.h"
#include "process/console_signals.h"
#include "process/termination_signals.h"

namespace process {

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv) {
  return spawn_and_wait(program, argv, stdout, stderr);
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   std::FILE* standard_output, std::FILE* standard_error) {
  return spawn_and_wait(program, argv, ChildSetup{stdin, standard_output, standard_error, nullptr});
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   const ChildSetup& setup) {
  ChildCommand command;
  command.program = program;
  command.argv = argv;
  command.input_fd = fileno(setup.input);
  command.output_fd = fileno(setup.output);
  command.error_fd = fileno(setup.error);
  command.environment = setup.environment;
  std::optional<int> word;
  int start_error = 0;
  {
    IgnoredConsoleSignals ignored;
    ChildRun run;  // SIGTERM and SIGHUP go on to the child
    std::optional<Child> child = Child::start(command);
    if (child) {
      run.started(child->pid());
      word = child->finish();
      run.end_if_passed_on();
    } else {
      start_error = errno;
    }
  }
  if (word) return *word;
  errno = start_error;  // as the start left it, whatever restoring the signals did
  return -1;
}

}  // namespace process
