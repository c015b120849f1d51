// New-domain preparation, entered for every route number from 1 up except 3.
#include "driver/interchange_files.h"
#include "driver/runtime_error.h"
#include "import/input_file.h"
#include "routes/chains.h"

namespace korvanel {
namespace {

constexpr int kContinuePromptRecordLocation = 129;
constexpr int kContinuePromptReadLocation = 130;

void list_measurement_documents(DriverContext& context) {
  run_shell_command(context, padded_command<25>("  DIR>SADA.AUX DOC\\*.BAY "));
}

// The first character of the answer line, a blank for an empty line.
char ask_whether_to_continue(DriverContext& context) {
  context.console.write_record(" Do you wish to continue the processing? (Y/N): ",
                               kContinuePromptRecordLocation);
  std::string line;
  if (const LineSource::Status status = context.console.read_line(line, 1); status != LineSource::Status::Line)
    throw line_read_error(status, kContinuePromptReadLocation, kConsoleUnit);
  return line.empty() ? ' ' : line.front();
}

}  // namespace

NewDomainResult prepare_new_domain(DriverContext& context, std::int32_t route_number) {
  using namespace file_names;
  // 1. Every .AUX file goes, the package marker file included; 2. which is written again.
  run_wipe(context);
  write_package_marker(context.files, kNewDomainPackageMarker);
  // 3, 4.
  run_program(context, "TIVOR.EXE   ", "00");
  list_measurement_documents(context);
  // 5. Route 1 only: steps 6 to 10.
  if (route_number <= 1) {
    // 6.
    run_shell_command(context, padded_command<21>("KELB.EXE"));
    // 7, 8.
    list_measurement_documents(context);
    run_program(context, "  MELDOR.EXE", "02");
    // 9, 10.
    const char answer = ask_whether_to_continue(context);
    if (answer == 'N' || answer == 'n') return NewDomainResult::WipeAndStop;
  }
  // 11, 12.
  run_program(context, "LANTERMO.EXE", "  ");
  if (!file_exists(context, kDomain)) return NewDomainResult::FailureCleanup;
  // 13, 14.
  run_program(context, "   GORVI.EXE", "  ");
  if (file_exists(context, kLose)) return NewDomainResult::FailureCleanup;
  // 15, 16.
  run_program(context, "  BARDIX.EXE", "01");
  run_program(context, " WELMONT.EXE", "  ");
  // 17. Route 1 goes on with its own step, every other route with the measurement import.
  return NewDomainResult::Continue;
}

}  // namespace korvanel
