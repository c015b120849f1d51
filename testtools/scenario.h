// The scenario of the stand-in sibling programs: what each program does on which of
// its calls (the format is described in standin.cpp). Read by the stand-in itself and
// by the unit tests' in-memory interpreter, so that both carry out the same tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Action {
  int line_number = 0;
  std::string program;              // upper-cased
  std::optional<long> call;         // nullopt: every call
  std::string verb;                 // touch, write, append, remove, copy, rename, print, found,
                                    // sleep, signal or exit
  std::vector<std::string> fields;  // the file names and numbers after the verb
  std::string text;                 // the TEXT argument of write, append and print
};

// A scenario line that cannot be read: "line 3: unknown action "fly"".
struct ScenarioError {
  std::string message;
};

// Every action of the scenario text, in order; blank lines and comments skipped.
std::vector<Action> parse_scenario(std::string_view text);

// Whether the action is one for the `call`-th call (from 1) of `program` (upper case).
inline bool applies(const Action& action, std::string_view program, long call) {
  return action.program == program && (!action.call || *action.call == call);
}

// ASCII letters in upper case, as program names are compared.
std::string upper(std::string_view text);

// A number of at most nine decimal digits.
std::optional<long> parse_number(std::string_view text);

}  // namespace standin
