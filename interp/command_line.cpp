#include "interp/command_line.h"

#include "dosfs/dos_text.h"

namespace kcmd {
namespace {

// A redirection target ends where a word ends, or at the next redirection or pipe mark.
bool ends_redirection_name(char c) {
  return is_command_delimiter(c) || c == '<' || c == '>' || c == '|';
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

std::size_t skip_delimiters(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_command_delimiter(text[pos])) ++pos;
  return pos;
}

}  // namespace

bool is_command_delimiter(char c) {
  return c == ' ' || c == '\t' || c == '=' || c == ',' || c == ';';
}

bool equals_keyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (dosfs::upper(word[i]) != dosfs::upper(keyword[i])) return false;
  }
  return true;
}

CommandLine split_command_line(std::string_view text) {
  CommandLine line;
  std::string rest;
  rest.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '>') {
      rest += text[i++];
      continue;
    }
    line.append_output = i + 1 < text.size() && text[i + 1] == '>';
    std::size_t pos = i + (line.append_output ? 2 : 1);
    while (pos < text.size() && is_blank_or_tab(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !ends_redirection_name(text[pos])) ++pos;
    line.output_file = std::string(text.substr(start, pos - start));
    i = pos;
  }

  const CommandWord word = split_command_word(rest);
  line.command = word.command;
  line.tail = word.tail;
  return line;
}

CommandWord split_command_word(std::string_view text) {
  const std::size_t start = skip_delimiters(text, 0);
  std::size_t end = start;
  while (end < text.size() && !is_command_delimiter(text[end]) && text[end] != '/') ++end;
  return {text.substr(start, end - start), text.substr(end)};
}

std::optional<IfExist> parse_if_exist(std::string_view tail) {
  std::size_t pos = 0;
  auto next_word = [&]() {
    pos = skip_delimiters(tail, pos);
    const std::size_t start = pos;
    while (pos < tail.size() && !is_command_delimiter(tail[pos])) ++pos;
    return tail.substr(start, pos - start);
  };

  IfExist condition;
  std::string_view word = next_word();
  if (equals_keyword(word, "NOT")) {
    condition.negated = true;
    word = next_word();
  }
  if (!equals_keyword(word, "EXIST")) return std::nullopt;
  condition.name = next_word();
  if (condition.name.empty()) return std::nullopt;
  condition.command_text = tail.substr(pos);
  if (skip_delimiters(condition.command_text, 0) == condition.command_text.size())
    return std::nullopt;
  return condition;
}

std::vector<std::string> builtin_arguments(std::string_view tail) {
  std::vector<std::string> arguments;
  std::size_t pos = 0;
  while ((pos = skip_delimiters(tail, pos)) < tail.size()) {
    const std::size_t start = pos++;
    while (pos < tail.size() && !is_command_delimiter(tail[pos]) && tail[pos] != '/') ++pos;
    arguments.emplace_back(tail.substr(start, pos - start));
  }
  return arguments;
}

std::vector<std::string> program_arguments(std::string_view tail) {
  std::vector<std::string> arguments;
  std::size_t pos = 0;
  while (true) {
    while (pos < tail.size() && is_blank_or_tab(tail[pos])) ++pos;
    if (pos == tail.size()) break;
    const std::size_t start = pos;
    while (pos < tail.size() && !is_blank_or_tab(tail[pos])) ++pos;
    arguments.emplace_back(tail.substr(start, pos - start));
  }
  return arguments;
}

}  // namespace kcmd
