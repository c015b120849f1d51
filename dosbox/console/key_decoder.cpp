#include "dosbox/console/key_decoder.h"

#include <cstdlib>
#include <string>

#include "dosbox/console/cp437.h"

namespace dosbox {

namespace {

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

PcKey ascii_key(unsigned char c) {
  if (c == 0x7F || c == 0x08) return {0x0E, 0x08};  // Backspace
  return {kScan[c & 0x7F], c};
}

// Extended keys: scan code, ASCII 0.
constexpr PcKey extended(unsigned char scan) { return {scan, 0}; }

std::optional<PcKey> csi_key(std::string_view parameters, char final) {
  switch (final) {
    case 'A': return extended(0x48);
    case 'B': return extended(0x50);
    case 'C': return extended(0x4D);
    case 'D': return extended(0x4B);
    case 'H': return extended(0x47);
    case 'F': return extended(0x4F);
    case 'P': return extended(0x3B);
    case 'Q': return extended(0x3C);
    case 'R': return extended(0x3D);
    case 'S': return extended(0x3E);
    case 'Z': return PcKey{0x0F, 0};  // Shift-Tab
    case '~': {
      const int number = std::atoi(std::string(parameters.substr(0, parameters.find(';'))).c_str());
      switch (number) {
        case 1: case 7: return extended(0x47);
        case 2: return extended(0x52);
        case 3: return extended(0x53);
        case 4: case 8: return extended(0x4F);
        case 5: return extended(0x49);
        case 6: return extended(0x51);
        case 11: case 12: case 13: case 14: case 15: return extended(static_cast<unsigned char>(0x3B + number - 11));
        case 17: case 18: case 19: case 20: case 21: return extended(static_cast<unsigned char>(0x40 + number - 17));
        case 23: return extended(0x85);
        case 24: return extended(0x86);
        default: return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}

// Alt and a key: the key's scan code (Alt and a digit has codes of its own), ASCII 0.
PcKey alt_key(unsigned char c) {
  if (c >= '1' && c <= '9') return extended(static_cast<unsigned char>(0x78 + c - '1'));
  if (c == '0') return extended(0x81);
  return extended(kScan[c & 0x7F]);
}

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
      if (next == '[' || next == 'O') {
        std::size_t end = at + 2;
        while (end < pending_.size() && !(pending_[end] >= 0x40 && pending_[end] <= 0x7E)) ++end;
        if (end >= pending_.size()) break;
        const std::string_view parameters(pending_.data() + at + 2, end - at - 2);
        if (const auto key = csi_key(parameters, pending_[end])) keys.push_back(*key);
        at = end + 1;
      } else if (next == 0x1B) {
        keys.push_back({0x01, 0x1B});
        at += 1;
      } else {
        keys.push_back(alt_key(static_cast<unsigned char>(next)));
        at += 2;
      }
      continue;
    }
    if (c >= 0x80) {
      // UTF-8: a character of code page 437 when there is one.
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (at + length > pending_.size()) break;
      char32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
      for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(pending_[at + i]) & 0x3F);
      if (code <= 0xFFFF) {
        if (const auto dos = code_page_437_byte(static_cast<char16_t>(code))) keys.push_back({0, *dos});
      }
      at += length;
      continue;
    }
    if (c == '\r') {
      keys.push_back({0x1C, 0x0D});
    } else if (c == '\n') {
      keys.push_back({0x1C, 0x0A});  // Ctrl-Enter
    } else {
      keys.push_back(ascii_key(c));
    }
    ++at;
  }
  pending_.erase(0, at);
}

void KeyDecoder::flush(std::vector<PcKey>& keys) {
  if (pending_ == "\x1b") {
    keys.push_back({0x01, 0x1B});
    pending_.clear();
    return;
  }
  std::string rest;
  rest.swap(pending_);
  // An unfinished sequence: its bytes as keys, the Esc first.
  if (!rest.empty() && rest[0] == 0x1B) {
    keys.push_back({0x01, 0x1B});
    rest.erase(0, 1);
  }
  feed(rest, keys);
  if (!pending_.empty()) pending_.clear();
}

}  // namespace dosbox
