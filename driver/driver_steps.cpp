#include "driver/driver.h"

namespace korvanel {

void enter_chain(DriverContext& context, Chain chain) {
  if (context.observer) context.observer->chain_entered(chain);
}

void run_shell_command(DriverContext& context, std::string_view command_text) {
  if (ended_by_ctrl_c(context.interpreter.run(command_text))) throw StoppedByCtrlC{};
}

void run_sibling_program(DriverContext& context, const ProgramField& program,
                         const ArgumentField& argument) {
  run_shell_command(context, sibling_command(program, argument));
}

void run_program(DriverContext& context, std::string_view program_field,
                 std::string_view argument_field) {
  run_sibling_program(context, ProgramField(program_field), ArgumentField(argument_field));
}

void run_display_program(DriverContext& context, std::string_view name) {
  ProgramField program(name);
  program.set(11, ' ');
  program.set(12, kNul);
  run_sibling_program(context, program, ArgumentField("  "));
}

void run_wipe(DriverContext& context) {
  run_shell_command(context, padded_command<25>("IF EXIST *.AUX DEL *.AUX "));
}

void carry_out_ending(DriverContext& context, Ending ending) {
  if (context.observer) context.observer->ending_reached(ending);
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
