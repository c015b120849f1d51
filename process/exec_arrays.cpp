#include "process/exec_arrays.h"

namespace process {
namespace {

std::vector<char*> null_ended(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  // exec's prototype takes char* const*, but leaves the strings alone.
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ExecArrays exec_arrays(const ChildCommand& command) {
  ExecArrays arrays;
  arrays.argv = null_ended(command.argv);
  if (command.environment) arrays.environment = null_ended(*command.environment);
  return arrays;
}

}  // namespace process
