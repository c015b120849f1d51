// Characters of DOS names and command words: `\` and `/` both separate directories,
// and case does not count.
#pragma once

#include <string>
#include <string_view>

namespace dosfs {

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The ASCII letters only, as std::toupper does in the "C" locale the programs run in;
// written out, since a folder of 100,000 names is upper-cased name by name.
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

inline std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

}  // namespace dosfs
