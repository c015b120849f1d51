#include "routes/routes.h"

#include "import/import.h"
#include "routes/chains.h"

namespace korvanel {
namespace {

Ending after_cycle(DriverContext& context, CycleEntry entry) {
  if (run_computation_cycle(context, entry) == CycleResult::WipeAndStop) return Ending::WipeAndStop;
  return run_finishing_chain(context);
}

Ending run_route1(DriverContext& context) {
  switch (prepare_new_domain(context, 1)) {
    case NewDomainResult::WipeAndStop: return Ending::WipeAndStop;
    case NewDomainResult::FailureCleanup: return run_failure_cleanup(context);
    case NewDomainResult::Continue: break;
  }
  switch (run_route1_step(context)) {
    case Route1StepResult::WipeAndStop: return Ending::WipeAndStop;
    case Route1StepResult::FailureCleanup: return run_failure_cleanup(context);
    case Route1StepResult::ComputationCycle: break;
  }
  return after_cycle(context, CycleEntry::AtStart);
}

Ending run_route2(DriverContext& context, std::int32_t route_number) {
  switch (prepare_new_domain(context, route_number)) {
    case NewDomainResult::WipeAndStop: return Ending::WipeAndStop;
    case NewDomainResult::FailureCleanup: return run_failure_cleanup(context);
    case NewDomainResult::Continue: break;
  }
  ImportContext import_context{context.files, context.console, context.first_argument};
  switch (run_measurement_import(import_context)) {
    case ImportOutcome::WipeAndStop: return Ending::WipeAndStop;
    case ImportOutcome::ImmediateStop: return Ending::ImmediateStop;
    case ImportOutcome::TracerWritten: break;
  }
  if (run_tracer_result_chain(context) == TracerResult::WipeAndStop) return Ending::WipeAndStop;
  return run_finishing_chain(context);
}

Ending run_route3(DriverContext& context) {
  if (prepare_rerun(context) == RerunResult::MissingFiles) return Ending::MissingFiles;
  return after_cycle(context, CycleEntry::AtZinfol);
}

}  // namespace

Ending run_route(DriverContext& context, std::int32_t route_number) {
  if (route_number == 1) return run_route1(context);
  if (route_number == 3) return run_route3(context);
  return run_route2(context, route_number);
}

}  // namespace korvanel
