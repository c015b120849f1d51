// A child's argv and environment as the null-ended arrays of C strings that exec takes,
// built in one place for every way of starting a child.
#pragma once

#include <string>
#include <vector>

#include "process/child.h"

namespace process {

struct ExecArrays {
  std::vector<char*> argv;         // ends with nullptr
  std::vector<char*> environment;  // ends with nullptr; empty: this process's own
  bool own_environment() const { return environment.empty(); }
};

// The arrays point into `command`, which must outlive them.
ExecArrays exec_arrays(const ChildCommand& command);

}  // namespace process
