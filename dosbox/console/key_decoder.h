// A terminal's keys (raw mode: arrows, function keys, Enter, Backspace, Ctrl-C, UTF-8)
// and piped input as PC keys, scan code and ASCII, as the BIOS keyboard buffer holds them,
// with the shift keys held.
//
// A terminal tells Shift, Alt and Ctrl on the function and cursor keys by xterm's
// parameter (ESC [ 1 ; m P, ESC [ 15 ; m ~, m - 1 the bits Shift 1, Alt 2, Ctrl 4, Meta
// 8), and Alt on any other key by an Esc before it; the Linux console's F1-F5 are
// ESC [ [ A..E. They become the codes a PC's BIOS gives: Shift-F1 5400, Ctrl-F1 5E00,
// Alt-F1 6800, F11/F12 85/86 (87/88, 89/8A, 8B/8C modified), the grey cursor keys with
// E0 as their ASCII (Ctrl-Left 73E0 ..., Alt-Left 9B00 ...), Alt and a letter its scan
// code and 0. Text is the user's, in UTF-8, as code page 437 (code_page_437_key).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

using PcKey = console_wire::Key;

inline constexpr PcKey kCtrlC{0x2E, 0x03, console_wire::kCtrl};

// A byte of piped input as a key: LF and CR are Enter. (Text beyond ASCII comes here
// as code page 437 already.)
std::optional<PcKey> key_for_input_byte(unsigned char byte);

// A terminal's keys as PC keys. An Esc that may start a sequence waits for the next
// bytes; flush() makes what waits the keys it is (after a short pause in the input).
class KeyDecoder {
 public:
  void feed(std::string_view bytes, std::vector<PcKey>& keys);
  void flush(std::vector<PcKey>& keys);
  bool waiting() const { return !pending_.empty(); }
  // An Esc alone is all that waits: a terminal sends a key's sequence in one write, so
  // an Esc that ended a read is the Esc key.
  bool lone_escape() const { return pending_ == "\x1b"; }

 private:
  std::string pending_;
};

}  // namespace dosbox
