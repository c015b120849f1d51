// The three processing routes, each a fixed chain of the chains in this folder:
//   route 1: new-domain preparation, route 1 step, computation cycle from its start,
//            finishing chain;
//   route 2 (2, and every number from 4 up): new-domain preparation, measurement
//            import, tracer result chain, finishing chain;
//   route 3: re-run with an existing domain, computation cycle from ZINFOL.EXE,
//            finishing chain.
#pragma once

#include <cstdint>

#include "driver/driver.h"

namespace korvanel {

// Runs the route of the route number (1 or more) up to its ending, which it returns
// for the caller to carry out.
Ending run_route(DriverContext& context, std::int32_t route_number);

}  // namespace korvanel
