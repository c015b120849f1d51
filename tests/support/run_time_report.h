// The run-time error report a step ends with, for tests of the readers and writers.
#pragma once

#include <string>

#include "driver/runtime_error.h"

namespace korvanel::testing {

// The report of the RuntimeError that `step` throws, or "no report".
template <typename Step>
std::string report_of(Step step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    return error.report();
  }
  return "no report";
}

}  // namespace korvanel::testing
