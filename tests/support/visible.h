// Texts shown so that a failing comparison tells where every blank and control
// character stands.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace korvanel::testing {

// In double quotes with its length behind: a blank as '·', tab, CR, LF, NUL, '"' and
// '\\' escaped, other control characters in hexadecimal: "··MELDOR.EXE·01·" (16).
inline std::string visible(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case ' ': shown += "\xC2\xB7"; break;
      case '\0': shown += "\\0"; break;
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '"': shown += "\\\""; break;
      case '\\': shown += "\\\\"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          shown += escaped;
        } else {
          shown += c;
        }
    }
  }
  return shown + "\" (" + std::to_string(text.size()) + ")";
}

// `line` written `times` times.
inline std::string repeated(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

}  // namespace korvanel::testing
