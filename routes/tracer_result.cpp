// Tracer result chain (route 2): RAFTEL.EXE takes TRACON.AUX over; the result and
// display programs follow, and the picture left by "QUIMBATE.EXE -D" is kept as
// ILLUS0.LST, which no wipe reaches.
#include "driver/interchange_files.h"
#include "routes/chains.h"

namespace korvanel {

TracerResult run_tracer_result_chain(DriverContext& context) {
  using namespace file_names;
  // 1, 2.
  run_program(context, "  RAFTEL.EXE", "  ");
  if (!file_exists(context, kRezul)) return TracerResult::WipeAndStop;
  // 3 to 5.
  conditional_delete(context, kLegend);
  run_program(context, "  DOSKAL.EXE", "  ");
  if (!file_exists(context, kCrtez)) return TracerResult::WipeAndStop;
  // 6 to 8.
  run_display_program(context, "VERNO2.EXE");
  run_program(context, "  PEMRUD.EXE", "  ");
  if (!file_exists(context, kCrtezb)) return TracerResult::FinishingChain;
  // 9. A blank and a NUL as argument: not blank, so the text is the name and two blanks.
  ArgumentField blank_and_nul(" ");
  blank_and_nul.set(2, kNul);
  run_sibling_program(context, ProgramField("QUIMBATE.EXE"), blank_and_nul);
  // 10.
  run_display_program(context, "VERNO3.EXE");
  // 11, 12.
  run_shell_command(context, command_up_to_nul<16>("QUIMBATE.EXE -D"));
  if (!file_exists(context, kVideoxxx)) return TracerResult::FinishingChain;
  // 13. Any ILLUS0.LST of an earlier run went at start-up, so the new name is free.
  run_shell_command(context, command_up_to_nul<38>("REN VIDEOXXX.AUX ILLUS0.LST"));
  // 14, 15.
  run_program(context, "  MELDOR.EXE", "07");
  return TracerResult::FinishingChain;
}

}  // namespace korvanel
