// Route 1 step and the failure clean-up of a failed domain or station preparation.
#include "driver/interchange_files.h"
#include "routes/chains.h"

namespace korvanel {

Route1StepResult run_route1_step(DriverContext& context) {
  using namespace file_names;
  // 1. A station layer already there ends the route without the clean-up list.
  if (file_exists(context, kSloj)) return Route1StepResult::WipeAndStop;
  // 2, 3.
  run_program(context, "  JORPEL.EXE", "  ");
  if (file_exists(context, kLose)) return Route1StepResult::FailureCleanup;
  return Route1StepResult::ComputationCycle;
}

Ending run_failure_cleanup(DriverContext& context) {
  // 4 to 13, then 14: the wipe.
  conditional_delete_group(context, cleanup_groups::kFailureCleanup);
  return Ending::WipeAndStop;
}

}  // namespace korvanel
