// The DOS exit word of a host program, as the command that started it sees it.
#pragma once

namespace process {

// How a program ended: the high byte of the exit word. A DOS program ended by Ctrl-C
// reports 1 there (AH = 4Dh), and a host program ended by SIGINT is taken as that.
enum class HowEnded { normally = 0, by_ctrl_c = 1, by_signal = 2 };

// The exit word: how it ended in the high byte, the exit code in the low one (for a
// program ended by a signal, the signal's number).
constexpr int exit_word(HowEnded how, int code_or_signal) {
  return (static_cast<int>(how) << 8) | (code_or_signal & 0xFF);
}

}  // namespace process
