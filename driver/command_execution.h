// The two operations through which every deletion, rename, listing and program start
// happens: run a shell command and run a sibling program. Their statuses are returned
// and never examined; the driver learns outcomes only from interchange files.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/fixed_text.h"

namespace korvanel {

// Receives command texts. The real one starts the command interpreter; tests record.
class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs the command text and waits until it is done. The status follows the DOS exit
  // word: exit code in the low byte, how it ended in the high byte; -1 when nothing
  // could be started.
  virtual std::int32_t run(std::string_view command_text) = 0;
};

template <std::size_t N>
std::int32_t run_shell_command(CommandInterpreter& interpreter, const FixedText<N>& buffer) {
  return interpreter.run(buffer.command_text());
}

// Builds the 16-character command: the program field, then a blank, the argument and
// a blank, or four blanks when the argument field is two blanks; the command text is
// cut at the first NUL that a caller's field brings in.
void build_sibling_command(const ProgramField& program, CommandBuffer16& command,
                           const ArgumentField& argument);

float run_sibling_program(CommandInterpreter& interpreter, const ProgramField& program,
                          CommandBuffer16& command, const ArgumentField& argument);

}  // namespace korvanel
