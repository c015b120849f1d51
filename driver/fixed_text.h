// Fixed-length, blank-padded texts: the command buffers, the program field and the
// argument field of the command execution, and the NUL character placed in them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace korvanel {

inline constexpr char kNul = '\0';

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kLength = N;

  FixedText() { chars_.fill(' '); }
  explicit FixedText(std::string_view literal) { place(literal); }

  // Placing a literal rewrites the whole item: the literal goes to the first
  // positions, every position after it becomes a blank; a longer literal is cut.
  void place(std::string_view literal) {
    chars_.fill(' ');
    literal.copy(chars_.data(), std::min(literal.size(), N));
  }

  // A command literal and its NUL character are placed in one step, so the NUL
  // stands directly behind the literal's last character.
  void place_with_nul(std::string_view literal) {
    place(literal);
    if (literal.size() < N) chars_[literal.size()] = kNul;
  }

  // Positions are numbered from 1, as in the command layouts.
  void set(std::size_t position, char c) { chars_.at(position - 1) = c; }
  char at(std::size_t position) const { return chars_.at(position - 1); }

  std::string_view view() const { return {chars_.data(), N}; }

  // What the command interpreter receives from this buffer: its characters up to the
  // first NUL, or all of them, trailing blanks included, when it holds none.
  std::string_view command_text() const {
    std::string_view all = view();
    return all.substr(0, all.find(kNul));
  }

 private:
  std::array<char, N> chars_{};
};

// The shell commands come from buffers of 38, 25, 21 and 16 characters
// (command_execution.h); a sibling program's command is built in the last.
using CommandBuffer16 = FixedText<16>;
using ProgramField = FixedText<12>;
using ArgumentField = FixedText<2>;

}  // namespace korvanel
