// The wire formats the bridge shares with its DOS-side programs (the session server and
// the console link) are defined once, in the C++ headers beside this one. The DOS side
// reads the same constants as a nasm include made from those headers
// (print_nasm_include.cpp, run by scripts/dos-images.sh); a test checks that the
// committed includes still say what the headers do, so that the two sides cannot drift.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dosbox::wire {

// One line of a nasm include: a number (`NAME equ 123`), a text (`%define NAME 'text'`),
// or the name of a file in the bridge's own folder, drive Y: (`%define NAME 'Y:\NAME.BIN'`).
struct NasmConstant {
  enum class Kind { number, text, y_file };
  Kind kind = Kind::number;
  std::string_view name;
  long number = 0;
  std::string_view text;
  std::string_view note;  // what it is, as a comment on the line
};

constexpr NasmConstant nasm_number(std::string_view name, long number, std::string_view note) {
  return {NasmConstant::Kind::number, name, number, {}, note};
}
constexpr NasmConstant nasm_text(std::string_view name, std::string_view text, std::string_view note) {
  return {NasmConstant::Kind::text, name, 0, text, note};
}
constexpr NasmConstant nasm_y_file(std::string_view name, std::string_view file, std::string_view note) {
  return {NasmConstant::Kind::y_file, name, 0, file, note};
}

// The include's text: a heading naming `header`, where the constants are defined, then
// one line per constant.
inline std::string nasm_include(std::string_view header, std::span<const NasmConstant> constants) {
  std::string text = "; Made from " + std::string(header) +
                     " by scripts/dos-images.sh: the wire format as the bridge\n"
                     "; defines it. Do not edit; change the header and rerun the script.\n";
  for (const NasmConstant& constant : constants) {
    std::string line;
    switch (constant.kind) {
      case NasmConstant::Kind::number:
        line = std::string(constant.name) + " equ " + std::to_string(constant.number);
        break;
      case NasmConstant::Kind::text:
        line = "%define " + std::string(constant.name) + " '" + std::string(constant.text) + "'";
        break;
      case NasmConstant::Kind::y_file:
        line = "%define " + std::string(constant.name) + " 'Y:\\" + std::string(constant.text) + "'";
        break;
    }
    if (!constant.note.empty()) {
      if (line.size() < 39) line.resize(39, ' ');
      line += " ; " + std::string(constant.note);
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace dosbox::wire
