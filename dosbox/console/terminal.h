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

  // Raw again: a shell that stopped this process (Ctrl-Z) put its own modes back.
  void again();

 private:
  struct Saved;
  int fd_;
  std::unique_ptr<Saved> saved_;  // the terminal's modes before
};

// What happens to the terminal and to this process while a program has the terminal:
// it changed size (SIGWINCH), or this process went on after a stop (SIGCONT, the
// shell's fg). Each is told once, for as long as this lives; one lives at a time.
class TerminalEvents {
 public:
  TerminalEvents();
  ~TerminalEvents();
  TerminalEvents(const TerminalEvents&) = delete;
  TerminalEvents& operator=(const TerminalEvents&) = delete;

  bool resized();    // since last asked
  bool continued();  // since last asked

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;  // the handlers before
};

// Whether `fd` is a terminal.
bool is_terminal(int fd);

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
