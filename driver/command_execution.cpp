#include "driver/command_execution.h"

namespace korvanel {

void build_sibling_command(const ProgramField& program, CommandBuffer16& command,
                           const ArgumentField& argument) {
  command.place("");
  for (std::size_t i = 1; i <= ProgramField::kLength; ++i) command.set(i, program.at(i));
  // The field counts as blank exactly when both characters are blanks: compared with
  // a single blank padded to two. A NUL is not a blank.
  const bool argument_is_blank = argument.view() == "  ";
  if (!argument_is_blank) {
    command.set(13, ' ');
    command.set(14, argument.at(1));
    command.set(15, argument.at(2));
    command.set(16, ' ');
  }
}

float run_sibling_program(CommandInterpreter& interpreter, const ProgramField& program,
                          CommandBuffer16& command, const ArgumentField& argument) {
  build_sibling_command(program, command, argument);
  return static_cast<float>(run_shell_command(interpreter, command));
}

}  // namespace korvanel
