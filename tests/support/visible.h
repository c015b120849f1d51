// Texts shown so that a failing comparison tells where every blank and control
// character stands.
#pragma once

#include <string>
#include <string_view>

namespace korvanel::testing {

// In double quotes, a blank as '·', a NUL as "<NUL>", tab, CR, LF and '"' escaped.
inline std::string visible(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    switch (c) {
      case ' ': shown += "\xC2\xB7"; break;
      case '\0': shown += "<NUL>"; break;
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '"': shown += "\\\""; break;
      default: shown += c;
    }
  }
  return shown + "\"";
}

// `line` written `times` times.
inline std::string repeated(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

}  // namespace korvanel::testing
