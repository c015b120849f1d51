#include "testtools/scenario.h"

#include <algorithm>

namespace standin {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Splits off the next blank- or tab-separated field; `rest` keeps what follows it,
// starting at the separator.
std::string_view next_field(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && is_separator(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_separator(rest[end])) ++end;
  const std::string_view field = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return field;
}

// The TEXT argument: everything after the one separator that ends the previous field.
std::string rest_as_text(std::string_view rest) {
  if (!rest.empty()) rest.remove_prefix(1);
  return std::string(rest);
}

struct VerbShape {
  const char* verb;
  int file_fields;
  bool has_text;
};

constexpr VerbShape kVerbs[] = {
    {"touch", 1, false}, {"write", 1, true},   {"append", 1, true}, {"remove", 1, false},
    {"copy", 2, false},  {"rename", 2, false}, {"print", 0, true},  {"found", 1, true},
    {"sleep", 1, false},
    {"signal", 1, false}, {"exit", 1, false},
};

const VerbShape* find_verb(std::string_view verb) {
  for (const VerbShape& shape : kVerbs) {
    if (verb == shape.verb) return &shape;
  }
  return nullptr;
}

// One line of the scenario; nullopt for a blank line or a comment.
std::optional<Action> parse_line(std::string_view line, int line_number) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view rest = line;
  const std::string_view program = next_field(rest);
  if (program.empty() || program.front() == '#') return std::nullopt;

  const auto fail = [&](const std::string& what) {
    return ScenarioError{"line " + std::to_string(line_number) + ": " + what};
  };
  Action action;
  action.line_number = line_number;
  action.program = upper(program);

  const std::string_view call = next_field(rest);
  if (call != "*") {
    action.call = parse_number(call);
    if (!action.call || *action.call < 1) throw fail("call must be a number from 1 or *");
  }
  action.verb = std::string(next_field(rest));
  const VerbShape* shape = find_verb(action.verb);
  if (!shape) throw fail("unknown action \"" + action.verb + "\"");
  for (int i = 0; i < shape->file_fields; ++i) {
    const std::string_view field = next_field(rest);
    if (field.empty()) throw fail(action.verb + " needs " + std::to_string(shape->file_fields) + " argument(s)");
    action.fields.emplace_back(field);
  }
  if (shape->has_text) {
    action.text = rest_as_text(rest);
  } else if (!next_field(rest).empty()) {
    throw fail("too many arguments for " + action.verb);
  }
  return action;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::optional<long> parse_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<Action> parse_scenario(std::string_view text) {
  std::vector<Action> actions;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (auto action = parse_line(text.substr(0, end), ++line_number)) actions.push_back(std::move(*action));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return actions;
}

}  // namespace standin
