#include "app/main_line.h"

#include <csignal>

#include "driver/interchange_files.h"
#include "driver/runtime_error.h"
#include "routes/routes.h"

namespace korvanel {

static_assert(kStoppedByCtrlC == 128 + SIGINT);

namespace {

Ending run_to_ending(DriverContext& context) {
  start_up(context);
  const std::int32_t route_number = ask_route_number(context);
  if (route_number <= 0) return Ending::ImmediateStop;
  // A LOSE.AUX of an earlier run must not pass for one a program of this route left.
  conditional_delete(context, file_names::kLose);
  return run_route(context, route_number);
}

}  // namespace

int run_driver(DriverContext& context, std::ostream& error_output) {
  try {
    carry_out_ending(context, run_to_ending(context));
    context.console.finish();
    if (context.observer) context.observer->exited(0);
    return 0;
  } catch (const RuntimeError& error) {
    context.console.finish();
    const std::string report = error.report();
    error_output << report;
    error_output.flush();
    if (context.observer) {
      context.observer->runtime_error_reported(report);
      context.observer->exited(1);
    }
    return 1;
  } catch (const StoppedByCtrlC& stopped) {
    if (context.observer) {
      if (stopped.at_prompt) context.observer->interrupted_at_prompt();
      else context.observer->stopped_by_ctrl_c();
    }
    return kStoppedByCtrlC;
  }
}

}  // namespace korvanel
