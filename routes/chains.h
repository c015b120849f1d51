// The fixed chains of the routes, one source file each. A chain either hands over to
// the next chain of its route or ends the driver; where it can jump into another
// chain (the failure clean-up) it says so in its result.
#pragma once

#include "driver/driver.h"

namespace korvanel {

// New-domain preparation, routes 1 and 2: the first wipe, the domain programs and
// their two tests; route 1 also lists again, runs KELB.EXE and asks whether to go on.
enum class NewDomainResult { Continue, FailureCleanup, WipeAndStop };
NewDomainResult prepare_new_domain(DriverContext& context, std::int32_t route_number);

// Route 1 step: JORPEL.EXE, unless SLOJ.AUX is already there.
enum class Route1StepResult { ComputationCycle, FailureCleanup, WipeAndStop };
Route1StepResult run_route1_step(DriverContext& context);

// Failure clean-up: the ten partial domain files, then the wipe; always ends the driver.
Ending run_failure_cleanup(DriverContext& context);

// Computation cycle and result displays. Route 1 enters at its start (the entry
// display), route 3 at ZINFOL.EXE, the third program of the cycle.
enum class CycleEntry { AtStart, AtZinfol };
enum class CycleResult { FinishingChain, WipeAndStop };
CycleResult run_computation_cycle(DriverContext& context, CycleEntry entry);

// Re-run with an existing domain (route 3): joins the cycle at ZINFOL.EXE, or takes the
// missing-files ending.
enum class RerunResult { JoinCycle, MissingFiles };
RerunResult prepare_rerun(DriverContext& context);

// Tracer result chain (route 2), after TRACON.AUX was written and kept.
enum class TracerResult { FinishingChain, WipeAndStop };
TracerResult run_tracer_result_chain(DriverContext& context);

// Finishing chain: always ends in the wipe.
Ending run_finishing_chain(DriverContext& context);

}  // namespace korvanel
