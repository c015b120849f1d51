// The program's main line: start-up, the route prompt, the route and its ending.
#pragma once

#include <ostream>

#include "driver/driver.h"

namespace korvanel {

// What run_driver returns when a program ended by Ctrl-C stopped the run: the status a
// shell shows for a program ended by SIGINT. The program itself then ends by SIGINT, as
// it would at Ctrl-C at a prompt, so that whoever started it sees a Ctrl-C.
inline constexpr int kStoppedByCtrlC = 128 + 2;

// The whole run. Returns the exit status: 0 after every ending, 1 after a run-time
// error report, which goes to `error_output`, kStoppedByCtrlC after a program ended by
// Ctrl-C (nothing more is run or written then, not even an owed line end).
int run_driver(DriverContext& context, std::ostream& error_output);

}  // namespace korvanel
