// A command interpreter for unit tests: keeps every command text it is handed, in
// order, and runs nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/command_execution.h"

namespace korvanel::testing {

class RecordingInterpreter : public CommandInterpreter {
 public:
  std::vector<std::string> texts;
  std::int32_t status = 0;

  std::int32_t run(std::string_view command_text) override {
    texts.emplace_back(command_text);
    return status;
  }
};

// A command text with every blank shown as '·' and a NUL as "<NUL>", in quotes, so a
// failing comparison shows where the blanks are.
inline std::string visible(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    if (c == ' ') shown += "\xC2\xB7";
    else if (c == '\0') shown += "<NUL>";
    else shown += c;
  }
  return shown + "\"";
}

}  // namespace korvanel::testing
