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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/dos_session.h"
#include "dosfs/directory_state.h"
#include "process/command_streams.h"

namespace kcmd {

// The longest command line DOS holds; the interpreter drops what stands beyond.
inline constexpr std::size_t kLongestCommandLine = 127;

// What the interpreter keeps from one command to the next (the driver, for its whole
// run): the folders as it last read them, and the emulator its DOS programs run in.
struct InterpreterState {
  dosfs::DirectoryState& directories;
  dosbox::DosSession& dos_session;
};

// Returns the status of the command: for a program the exit word of spawn_and_wait
// (its exit code in the low byte, how it ended in the high byte); 0 for a built-in
// command that succeeded; 1 for one that failed or a program that could not be found
// or started.
int run_command_text(std::string_view text, const InterpreterState& state, const process::CommandStreams& streams);

// True when the command text would start a DOS program (whatever its IF conditions
// say): the driver then has its emulator running before it hands the text to another
// interpreter, which uses it (dos_session.h).
bool may_start_dos_program(std::string_view text, dosfs::DirectoryState& directories);

// The environment of the interpreter program the driver hands a command to: this
// process's own with the DOS session offered to it (dos_session.h), so that it runs its
// DOS programs in the same emulator, or, while there is none to offer, without any (an
// offer this process was started with is not its own to pass on). The offer reaches
// that interpreter alone: the programs an interpreter starts on the host, the built-in
// one's and kcmd's, are started without it.
std::vector<std::string> environment_for_programs(const dosbox::DosSession& dos_session);

// The same with folders looked at afresh and an emulator of its own, as the standalone
// interpreter carries out its one command.
int run_command_text(std::string_view text);
int run_command_text(std::string_view text, const process::CommandStreams& streams);

}  // namespace kcmd
