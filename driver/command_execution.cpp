#include "driver/command_execution.h"

namespace korvanel {

CommandBuffer16 sibling_command_buffer(const ProgramField& program, const ArgumentField& argument) {
  CommandBuffer16 command;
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
  return command;
}

}  // namespace korvanel
