// Characters of DOS names and command words: `\` and `/` both separate directories,
// and case does not count.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace kcmd {

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

inline char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

inline std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

}  // namespace kcmd
