// The built-in command interpreter: carries out one command text as the DOS command
// interpreter does when started with "/c" and that text, in the current working
// directory. Built-in commands: IF [NOT] EXIST, DEL/ERASE, REN/RENAME, DIR, output
// redirection with ">name"; any other first word starts a program found in the working
// directory or along PATH. Messages go to standard error, as DOS writes them. The DOS
// device names (NUL, CON, PRN, ...; dos_name_rules.h) are devices, never files: output
// into NUL is dropped, into CON goes to the console, into the others fails as it did
// on a DOS machine without them; IF EXIST NUL holds.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "interp/directory_state.h"

namespace kcmd {

// Where a command writes: its standard output and its messages. A program started by
// the command gets the files of these streams as its own standard output and error.
struct Console {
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
int fail(const Console& console, std::string_view message);

// The longest command line DOS holds; the interpreter drops what stands beyond.
inline constexpr std::size_t kLongestCommandLine = 127;

// Returns the status of the command: for a program the exit word of spawn_and_wait
// (its exit code in the low byte, how it ended in the high byte); 0 for a built-in
// command that succeeded; 1 for one that failed or a program that could not be found
// or started. The folders are looked at through `directories`, which the caller keeps
// from one command to the next (the driver, for its whole run).
int run_command_text(std::string_view text, DirectoryState& directories, const Console& console);

// The same with folders looked at afresh, as the standalone interpreter carries out
// its one command.
int run_command_text(std::string_view text);
int run_command_text(std::string_view text, const Console& console);

}  // namespace kcmd
