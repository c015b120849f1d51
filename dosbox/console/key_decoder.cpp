#include "dosbox/console/key_decoder.h"

#include <cstdlib>
#include <string>

#include "dosbox/console/cp437.h"

namespace dosbox {

namespace {

using console_wire::kAlt;
using console_wire::kCtrl;
using console_wire::kShift;

// The scan code of each ASCII character on a US keyboard (0 for none).
constexpr unsigned char kScan[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// The shift keys a character is typed with on a US keyboard: Shift for capitals and the
// upper signs, Ctrl for the control characters that have no key of their own.
unsigned char shifts_of(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(static_cast<char>(c)) !=
                                    std::string_view::npos)
    return kShift;
  if (c < 0x20 && c != 0x08 && c != 0x09 && c != 0x0D && c != 0x1B) return kCtrl;
  return 0;
}

PcKey ascii_key(unsigned char c) {
  if (c == 0x7F || c == 0x08) return {0x0E, 0x08};  // Backspace
  return {kScan[c & 0x7F], c, shifts_of(c)};
}

// The keys that have codes for Shift, Ctrl and Alt of their own: the function keys and
// the grey cursor and editing keys, by the BIOS's tables.
struct Coded {
  unsigned char plain, shift, ctrl, alt;
  bool grey;  // ASCII E0 but with Alt
};
enum Named { kUp, kDown, kRight, kLeft, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown, kF1 };
constexpr Coded kCoded[] = {
    {0x48, 0x48, 0x8D, 0x98, true},  // Up
    {0x50, 0x50, 0x91, 0xA0, true},  // Down
    {0x4D, 0x4D, 0x74, 0x9D, true},  // Right
    {0x4B, 0x4B, 0x73, 0x9B, true},  // Left
    {0x47, 0x47, 0x77, 0x97, true},  // Home
    {0x4F, 0x4F, 0x75, 0x9F, true},  // End
    {0x52, 0x52, 0x92, 0xA2, true},  // Insert
    {0x53, 0x53, 0x93, 0xA3, true},  // Delete
    {0x49, 0x49, 0x84, 0x99, true},  // PgUp
    {0x51, 0x51, 0x76, 0xA1, true},  // PgDn
    {0x3B, 0x54, 0x5E, 0x68, false},  {0x3C, 0x55, 0x5F, 0x69, false},  {0x3D, 0x56, 0x60, 0x6A, false},
    {0x3E, 0x57, 0x61, 0x6B, false},  {0x3F, 0x58, 0x62, 0x6C, false},  {0x40, 0x59, 0x63, 0x6D, false},
    {0x41, 0x5A, 0x64, 0x6E, false},  {0x42, 0x5B, 0x65, 0x6F, false},  {0x43, 0x5C, 0x66, 0x70, false},
    {0x44, 0x5D, 0x67, 0x71, false},  {0x85, 0x87, 0x89, 0x8B, false},  {0x86, 0x88, 0x8A, 0x8C, false},
};

// A coded key with the shift keys `shifts`: Alt's code before Ctrl's before Shift's, as
// the BIOS looks at them.
PcKey coded(int named, unsigned char shifts) {
  const Coded& key = kCoded[named];
  if (shifts & kAlt) return {key.alt, 0, shifts};
  const unsigned char ascii = key.grey ? 0xE0 : 0;
  if (shifts & kCtrl) return {key.ctrl, ascii, shifts};
  if (shifts & kShift) return {key.shift, ascii, shifts};
  return {key.plain, ascii, 0};
}

// xterm's modifier parameter (2-16) as the BIOS's shift keys; Meta is Alt.
unsigned char modifier_shifts(int modifier) {
  if (modifier < 2 || modifier > 16) return 0;
  const int bits = modifier - 1;
  return static_cast<unsigned char>((bits & 1 ? kShift : 0) | (bits & 2 || bits & 8 ? kAlt : 0) | (bits & 4 ? kCtrl : 0));
}

// The numbers of a sequence's parameters ("15;2" is 15 and 2), 1 for one left out.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = parameters.find(';', from);
    const std::string_view part = parameters.substr(from, end == std::string_view::npos ? end : end - from);
    out.push_back(part.empty() ? 1 : std::atoi(std::string(part).c_str()));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return out;
}

// A CSI (`ss3` false) or SS3 sequence's key.
std::optional<PcKey> sequence_key(std::string_view parameters, char final, bool ss3) {
  const std::vector<int> n = numbers(parameters);
  // xterm's modifier is the second parameter; some terminals put it alone after SS3.
  const int modifier = n.size() > 1 ? n[1] : (ss3 && !parameters.empty() ? n[0] : 1);
  unsigned char shifts = modifier_shifts(modifier);
  switch (final) {
    case 'A': return coded(kUp, shifts);
    case 'B': return coded(kDown, shifts);
    case 'C': return coded(kRight, shifts);
    case 'D': return coded(kLeft, shifts);
    case 'H': return coded(kHome, shifts);
    case 'F': return coded(kEnd, shifts);
    case 'P': case 'Q': case 'R': case 'S': return coded(kF1 + final - 'P', shifts);
    case 'Z': return PcKey{0x0F, 0, kShift};  // Shift-Tab
    case '~': case '^': case '@': case '$': {
      // rxvt tells Ctrl, Ctrl-Shift and Shift by the final
      if (final == '^') shifts |= kCtrl;
      if (final == '@') shifts |= kCtrl | kShift;
      if (final == '$') shifts |= kShift;
      switch (n[0]) {
        case 1: case 7: return coded(kHome, shifts);
        case 2: return coded(kInsert, shifts);
        case 3: return coded(kDelete, shifts);
        case 4: case 8: return coded(kEnd, shifts);
        case 5: return coded(kPageUp, shifts);
        case 6: return coded(kPageDown, shifts);
        case 11: case 12: case 13: case 14: case 15: return coded(kF1 + n[0] - 11, shifts);
        case 17: case 18: case 19: case 20: case 21: return coded(kF1 + 5 + n[0] - 17, shifts);
        case 23: case 24: return coded(kF1 + 10 + n[0] - 23, shifts);
        default: return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}

// Alt and a key: the key's scan code (Alt and a digit, - and = have codes of their own), ASCII 0.
PcKey alt_key(unsigned char c) {
  const unsigned char shifts = static_cast<unsigned char>(kAlt | (shifts_of(c) & kShift));
  if (c >= '1' && c <= '9') return {static_cast<unsigned char>(0x78 + c - '1'), 0, shifts};
  if (c == '0') return {0x81, 0, shifts};
  if (c == '-') return {0x82, 0, shifts};
  if (c == '=') return {0x83, 0, shifts};
  if (c == 0x7F || c == 0x08) return {0x0E, 0, kAlt};
  if (c == '\r') return {0x1C, 0, kAlt};
  if (c < 0x20) return {kScan[c], 0, static_cast<unsigned char>(kAlt | kCtrl)};
  return {kScan[c & 0x7F], 0, shifts};
}

// A CSI's or SS3's last byte: 40h-7Eh, and rxvt's '$' after the number of a key.
bool ends_sequence(char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

}  // namespace

std::optional<PcKey> key_for_input_byte(unsigned char byte) {
  if (byte == '\n' || byte == '\r') return PcKey{0x1C, 0x0D};
  if (byte < 0x80) return ascii_key(byte);
  return PcKey{0, byte};  // a byte of the DOS code page as it stands
}

void KeyDecoder::feed(std::string_view bytes, std::vector<PcKey>& keys) {
  pending_ += bytes;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const unsigned char c = static_cast<unsigned char>(pending_[at]);
    if (c == 0x1B) {
      if (at + 1 >= pending_.size()) break;  // Esc alone, or the start of a sequence
      const char next = pending_[at + 1];
      if (next == '[' && at + 2 < pending_.size() && pending_[at + 2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A..E
        if (at + 3 >= pending_.size()) break;
        const char letter = pending_[at + 3];
        if (letter >= 'A' && letter <= 'E') keys.push_back(coded(kF1 + letter - 'A', 0));
        at += 4;
      } else if (next == '[' || next == 'O') {
        std::size_t end = at + 2;
        while (end < pending_.size() && !ends_sequence(pending_[end])) ++end;
        if (end >= pending_.size()) break;
        const std::string_view parameters(pending_.data() + at + 2, end - at - 2);
        if (const auto key = sequence_key(parameters, pending_[end], next == 'O')) keys.push_back(*key);
        at = end + 1;
      } else if (next == 0x1B) {
        keys.push_back({0x01, 0x1B});
        at += 1;
      } else if (static_cast<unsigned char>(next) >= 0x80) {
        keys.push_back({0x01, 0x1B});  // Alt and a character beyond ASCII has no code: Esc, then it
        at += 1;
      } else {
        keys.push_back(alt_key(static_cast<unsigned char>(next)));
        at += 2;
      }
      continue;
    }
    if (c >= 0x80) {
      const CodePage437Key key = code_page_437_key(std::string_view(pending_).substr(at), true);
      if (key.length == 0) break;  // the rest of a UTF-8 character comes next
      if (key.dos) keys.push_back({0, *key.dos});
      at += key.length;
      continue;
    }
    if (c == '\r') {
      keys.push_back({0x1C, 0x0D});
    } else if (c == '\n') {
      keys.push_back({0x1C, 0x0A, kCtrl});  // Ctrl-Enter
    } else {
      keys.push_back(ascii_key(c));
    }
    ++at;
  }
  pending_.erase(0, at);
}

void KeyDecoder::flush(std::vector<PcKey>& keys) {
  std::string rest;
  rest.swap(pending_);
  while (!rest.empty()) {
    // An unfinished sequence: its bytes as keys, the Esc first; a UTF-8 character cut
    // short as the bytes it has.
    if (rest[0] == 0x1B) {
      keys.push_back({0x01, 0x1B});
      rest.erase(0, 1);
    } else if (static_cast<unsigned char>(rest[0]) >= 0x80) {
      const CodePage437Key key = code_page_437_key(rest, false);
      if (key.dos) keys.push_back({0, *key.dos});
      rest.erase(0, key.length);
    } else {
      feed(rest, keys);
      rest.swap(pending_);
      pending_.clear();
    }
  }
}

}  // namespace dosbox
