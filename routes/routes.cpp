#include "routes/routes.h"

#include "import/import.h"
#include "routes/chains.h"

namespace korvanel {
namespace {

Ending failure_cleanup(DriverContext& context) {
  enter_chain(context, Chain::FailureCleanup);
  return run_failure_cleanup(context);
}

Ending finishing_chain(DriverContext& context) {
  enter_chain(context, Chain::FinishingChain);
  return run_finishing_chain(context);
}

Ending after_cycle(DriverContext& context, CycleEntry entry) {
  enter_chain(context, Chain::ComputationCycle);
  if (run_computation_cycle(context, entry) == CycleResult::WipeAndStop) return Ending::WipeAndStop;
  return finishing_chain(context);
}

NewDomainResult new_domain(DriverContext& context, std::int32_t route_number) {
  enter_chain(context, Chain::NewDomainPreparation);
  return prepare_new_domain(context, route_number);
}

Ending run_route1(DriverContext& context) {
  switch (new_domain(context, 1)) {
    case NewDomainResult::WipeAndStop: return Ending::WipeAndStop;
    case NewDomainResult::FailureCleanup: return failure_cleanup(context);
    case NewDomainResult::Continue: break;
  }
  enter_chain(context, Chain::Route1Step);
  switch (run_route1_step(context)) {
    case Route1StepResult::WipeAndStop: return Ending::WipeAndStop;
    case Route1StepResult::FailureCleanup: return failure_cleanup(context);
    case Route1StepResult::ComputationCycle: break;
  }
  return after_cycle(context, CycleEntry::AtStart);
}

ImportOutcome measurement_import(DriverContext& context) {
  enter_chain(context, Chain::MeasurementImport);
  ImportReport report;
  ImportContext import_context{context.files, context.console, context.first_argument,
                               context.observer ? &report : nullptr};
  const ImportOutcome outcome = run_measurement_import(import_context);
  if (context.observer) context.observer->import_ended(describe(report));
  return outcome;
}

Ending run_route2(DriverContext& context, std::int32_t route_number) {
  switch (new_domain(context, route_number)) {
    case NewDomainResult::WipeAndStop: return Ending::WipeAndStop;
    case NewDomainResult::FailureCleanup: return failure_cleanup(context);
    case NewDomainResult::Continue: break;
  }
  switch (measurement_import(context)) {
    case ImportOutcome::WipeAndStop: return Ending::WipeAndStop;
    case ImportOutcome::ImmediateStop: return Ending::ImmediateStop;
    case ImportOutcome::TracerWritten: break;
  }
  enter_chain(context, Chain::TracerResult);
  if (run_tracer_result_chain(context) == TracerResult::WipeAndStop) return Ending::WipeAndStop;
  return finishing_chain(context);
}

Ending run_route3(DriverContext& context) {
  enter_chain(context, Chain::Rerun);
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
