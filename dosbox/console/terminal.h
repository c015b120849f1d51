// The driver's terminal and standard streams as the console relay uses them: the
// keyboard in raw mode while a DOS program has it, the terminal's size, and reading and
// writing a descriptor whole. The platform's calls are in terminal_posix.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace dosbox {

// The terminal's keys one by one, not echoed, Ctrl-C as a byte, for as long as this
// lives; its output stays as it was. Nothing changes when `fd` is no terminal.
class RawKeyboard {
 public:
  explicit RawKeyboard(int fd);
  ~RawKeyboard();
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

 private:
  struct Saved;
  int fd_;
  std::unique_ptr<Saved> saved_;  // the terminal's modes before
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// The size of the terminal at `fd`; nullopt when it is none or does not tell.
std::optional<TerminalSize> terminal_size(int fd);

// All of `bytes` to `fd`, as far as it takes them.
void write_all(int fd, std::string_view bytes);

// What `fd` has, at most `size` bytes: their count; 0 at the end of the input, or an
// error that ends it; -1 when interrupted before anything came (asked again later).
long read_input(int fd, char* buffer, std::size_t size);

}  // namespace dosbox
