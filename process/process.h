// Starting a program and waiting for it, as POSIX system() does: the caller ignores
// SIGINT and SIGQUIT while the child runs, the child gets them with their default
// dispositions, and the caller's standard streams are flushed first. SIGTERM and
// SIGHUP go on to the child as termination_signals.h says.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace process {

// Starts `program` (a path) with `argv` (argv[0] included), no shell in between, and
// waits. The result is the DOS exit word (exit_word.h): the exit code in the low byte,
// how it ended in the high byte (0 normal end, 1 ended by SIGINT as by Ctrl-C, 2 ended
// by any other signal; for those two the low byte holds the signal's number). -1 when
// it could not be started, with errno telling why.
int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv);

// The same, with the child's standard output and standard error going to the files of
// these streams (stdout and stderr for the caller's own).
int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   std::FILE* standard_output, std::FILE* standard_error);

// The child's three standard streams (the files of these streams) and its environment
// ("NAME=value" entries; nullptr: this process's own).
struct ChildSetup {
  std::FILE* input = stdin;
  std::FILE* output = stdout;
  std::FILE* error = stderr;
  const std::vector<std::string>* environment = nullptr;
};
int spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                   const ChildSetup& setup);

// True when `path` names a regular file that this process may execute.
bool is_executable_file(const std::string& path);

}  // namespace process
