// Start-up and the route prompt: what every run does before its route.
#include <array>

#include "driver/driver.h"
#include "driver/free_format.h"
#include "driver/interchange_files.h"
#include "driver/runtime_error.h"

namespace korvanel {
namespace {

constexpr int kPromptFirstRecordLocation = 59;
constexpr int kPromptRecordLocation = 60;
constexpr int kPromptReadLocation = 61;

}  // namespace

void start_up(DriverContext& context) {
  namespace names = file_names;
  // A picture of an earlier run.
  conditional_delete(context, names::kIllus0Lst);
  // RECENICE.AUX, when present, by the plain command with no NUL and no IF EXIST.
  if (file_exists(context, names::kRecenice))
    run_shell_command(context, padded_command<25>("        DEL RECENICE.AUX "));
  write_package_marker(context.files, kStartupPackageMarker);
  conditional_delete(context, names::kCrtez);
  conditional_delete(context, names::kDopun2);
  run_program(context, "   TIVOR.EXE", "10");
  run_program(context, "  MELDOR.EXE", "01");
}

std::int32_t ask_route_number(DriverContext& context) {
  // Two empty records, then the prompt with the answer typed behind it.
  context.console.write_record("", kPromptFirstRecordLocation);
  context.console.write_record("", kPromptFirstRecordLocation);
  context.console.write_record(" Enter 1,2,3, or 0: ", kPromptRecordLocation);
  std::int32_t route_number = 0;
  context.console.flush();
  const std::array<FreeFormatTarget, 1> targets{&route_number};
  const FreeFormatStatus status = context.console.read_record(targets);
  if (status != FreeFormatStatus::Ok)
    throw RuntimeError(kPromptReadLocation, error_number(status), IoStatement::Read, kConsoleUnit);
  return route_number;
}

}  // namespace korvanel
