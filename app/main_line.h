// The program's main line: start-up, the route prompt, the route and its ending.
#pragma once

#include <ostream>

#include "driver/driver.h"

namespace korvanel {

// The whole run. Returns the exit status: 0 after every ending, 1 after a run-time
// error report, which goes to `error_output`.
int run_driver(DriverContext& context, std::ostream& error_output);

}  // namespace korvanel
