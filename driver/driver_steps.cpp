#include "driver/driver.h"

namespace korvanel {

void run_program(DriverContext& context, std::string_view program_field,
                 std::string_view argument_field) {
  context.program.place(program_field);
  context.argument.place(argument_field);
  context.program_status =
      run_sibling_program(context.interpreter, context.program, context.buffer16, context.argument);
}

void run_display_program(DriverContext& context, std::string_view name) {
  context.program.place(name);
  context.program.set(11, ' ');
  context.program.set(12, context.nul);
  context.argument.place("  ");
  context.program_status =
      run_sibling_program(context.interpreter, context.program, context.buffer16, context.argument);
}

void run_wipe(DriverContext& context) {
  context.buffer25.place("IF EXIST *.AUX DEL *.AUX ");
  context.shell_status = run_shell_command(context.interpreter, context.buffer25);
}

void carry_out_ending(DriverContext& context, Ending ending) {
  switch (ending) {
    case Ending::WipeAndStop:
      run_wipe(context);
      break;
    case Ending::MissingFiles:
      run_program(context, "  MELDOR.EXE", "05");
      break;
    case Ending::ImmediateStop:
      break;
  }
}

}  // namespace korvanel
