// The driver's main line: start-up, the route prompt, the dispatch and the ending.
#include <array>
#include <ostream>

#include "driver/driver.h"
#include "driver/free_format.h"
#include "driver/interchange_files.h"
#include "driver/runtime_error.h"
#include "routes/routes.h"

namespace korvanel {
namespace {

constexpr int kPromptFirstRecordLocation = 59;
constexpr int kPromptRecordLocation = 60;
constexpr int kPromptReadLocation = 61;

void start_up(DriverContext& context) {
  using namespace file_names;
  // 1. Conditional delete of ILLUS0.LST.
  conditional_delete(context, kIllus0Lst);
  // 2. The NUL character holds code 0 (it already did, so step 1's terminator was in place).
  context.nul = kNul;
  // 3. RECENICE.AUX, when present, by the plain command with no NUL and no IF EXIST.
  if (file_exists(context, kRecenice)) {
    context.buffer25.place("        DEL RECENICE.AUX ");
    context.shell_status = run_shell_command(context.interpreter, context.buffer25);
  }
  // 4. The package marker file.
  write_package_marker(context.files, kStartupPackageMarker);
  // 5, 6.
  conditional_delete(context, kCrtez);
  conditional_delete(context, kDopun2);
  // 7, 8.
  run_program(context, "   TIVOR.EXE", "10");
  run_program(context, "  MELDOR.EXE", "01");
}

std::int32_t ask_route_number(DriverContext& context) {
  // 9. Two empty records, then the prompt with the answer typed behind it.
  context.console.write_record("", kPromptFirstRecordLocation);
  context.console.write_record("", kPromptFirstRecordLocation);
  context.console.write_record(" Enter 1,2,3, or 0: ", kPromptRecordLocation, /*no_advance=*/true);
  // 10. The route number stays 0 when the read ends without a value.
  std::int32_t route_number = 0;
  context.console.flush();
  const std::array<FreeFormatTarget, 1> targets{&route_number};
  const FreeFormatStatus status = read_free_format(context.console.keyboard(), targets);
  context.console.line_closed_by_keyboard();
  if (status != FreeFormatStatus::Ok)
    throw RuntimeError(kPromptReadLocation, error_number(status), IoStatement::Read, kConsoleUnit);
  return route_number;
}

Ending run_to_ending(DriverContext& context) {
  start_up(context);
  const std::int32_t route_number = ask_route_number(context);
  // 11.
  if (route_number <= 0) return Ending::ImmediateStop;
  // 12.
  conditional_delete(context, file_names::kLose);
  // 13.
  return run_route(context, route_number);
}

}  // namespace

int run_driver(DriverContext& context, std::ostream& error_output) {
  try {
    carry_out_ending(context, run_to_ending(context));
    context.console.finish();
    return 0;
  } catch (const RuntimeError& error) {
    context.console.finish();
    error_output << error.report();
    error_output.flush();
    return 1;
  }
}

}  // namespace korvanel
