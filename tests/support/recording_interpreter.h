// A command interpreter for unit tests: keeps every command text it is handed, in
// order, and runs nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/command_execution.h"
#include "tests/support/visible.h"

namespace korvanel::testing {

class RecordingInterpreter : public CommandInterpreter {
 public:
  std::vector<std::string> texts;

  std::int32_t run(std::string_view command_text) override {
    texts.emplace_back(command_text);
    return 0;
  }
};

}  // namespace korvanel::testing
