// A terminal's keys (raw mode: arrows, function keys, Enter, Backspace, Ctrl-C, UTF-8)
// and piped input as PC keys, scan code and ASCII, as the BIOS keyboard buffer holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

using PcKey = console_wire::Key;

inline constexpr PcKey kCtrlC{0x2E, 0x03};

// A byte of piped input as a key: LF and CR are Enter.
std::optional<PcKey> key_for_input_byte(unsigned char byte);

// A terminal's keys as PC keys. An Esc that may start a sequence waits for the next
// bytes; flush() makes what waits the keys it is (after a short pause in the input).
class KeyDecoder {
 public:
  void feed(std::string_view bytes, std::vector<PcKey>& keys);
  void flush(std::vector<PcKey>& keys);
  bool waiting() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace dosbox
