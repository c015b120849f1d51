// Where a command writes and reads: its standard output, its messages and its
// keyboard. A program started by the command gets the files of these streams as its
// own standard streams.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace process {

struct CommandStreams {
  std::FILE* out;
  std::FILE* err;
  std::FILE* in = stdin;  // where the answer to a question (DEL *.*) is read
  // `out` is a file named by a redirection: a DOS program's output keeps its CR LF.
  bool out_is_file = false;
  // When set, told the program file a command started, with ", a DOS program" for one
  // that runs under DOSBox (for the driver's run trace); left alone when it started none.
  std::string* program_started = nullptr;
};

// Writes a command's message to its message stream and returns 1, the status of a
// command that failed.
int fail(const CommandStreams& streams, std::string_view message);

}  // namespace process
