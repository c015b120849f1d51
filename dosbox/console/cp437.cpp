/*
 * Translates between code page 437 bytes and Unicode through one 256-entry table, indexed by byte
 * in one direction and searched in the other. User text is decoded one character at a time from
 * the front of a buffer, and the result says how many bytes to remove. The streaming class keeps
 * the bytes of an unfinished character between calls, so its pieces must arrive in order and the
 * input must end with a finish.
 */
#include "dosbox/console/cp437.h"

namespace dosbox {

namespace {

// The PC's characters as Unicode, by their byte.
constexpr char16_t kCodePage437[256] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

}  // namespace

char16_t code_page_437_character(unsigned char dos) { return kCodePage437[dos]; }

// The search starts at 80h, so an ASCII character such as 'A' gives nullopt; callers pass those
// through themselves.
std::optional<unsigned char> code_page_437_byte(char16_t character) {
  for (int i = 0x80; i < 256; ++i) {
    if (kCodePage437[i] == character) return static_cast<unsigned char>(i);
  }
  return std::nullopt;
}

// `text` must not be empty, for its first byte is read unchecked. C0h, C1h and F5h-FFh start no
// valid UTF-8 character, so they get length 1 and go the Latin-1 way.
CodePage437Key code_page_437_key(std::string_view text, bool more_may_come) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF                  ? 2
                                                                             : 1;
  bool utf8 = length > 1;
  // Bytes are checked in order, so a wrong one is noticed before more are waited for. E2h followed
  // by 'A' is no UTF-8: E2h alone is taken, as Latin-1 (83h in the code page), and 'A' stays for
  // the next call.
  for (std::size_t i = 1; utf8 && i < length; ++i) {
    if (i >= text.size()) {
      if (more_may_come) return {0, std::nullopt};
      utf8 = false;
    } else if ((at(i) & 0xC0) != 0x80) {
      utf8 = false;
    }
  }
  if (!utf8) {
    // Latin-1: its code is its byte (80h-9Fh are controls, which no key gives)
    return {1, lead >= 0xA0 ? code_page_437_byte(lead) : std::nullopt};
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. C3h A9h gives
  // 3, then 3 << 6 | 29h = E9h, which the table holds at 82h.
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) code = code << 6 | (at(i) & 0x3F);
  // Narrowing a larger code to 16 bits could match an unrelated character. All four bytes still
  // count as taken, or the rest would be read as Latin-1.
  if (code > 0xFFFF) return {length, std::nullopt};
  return {length, code_page_437_byte(static_cast<char16_t>(code))};
}

std::string CodePage437Text::take(char byte) {
  // ASCII may skip the buffer only when nothing waits in it; otherwise it would overtake the
  // earlier bytes. E9h and then 'a' return nothing and then two characters, 82h and 'a'.
  if (pending_.empty() && static_cast<unsigned char>(byte) < 0x80) return std::string(1, byte);
  pending_ += byte;
  return convert(true);
}

std::string CodePage437Text::finish() { return convert(false); }

std::string CodePage437Text::convert(bool more_may_come) {
  std::string out;
  while (!pending_.empty()) {
    // ASCII is taken out here because code_page_437_key expects a first byte of 80h or above.
    if (static_cast<unsigned char>(pending_[0]) < 0x80) {
      out += pending_[0];
      pending_.erase(0, 1);
      continue;
    }
    const CodePage437Key key = code_page_437_key(pending_, more_may_come);
    // Length 0 comes only when more may come, so finish() always empties the buffer and this loop
    // always advances.
    if (key.length == 0) break;
    if (key.dos) out += static_cast<char>(*key.dos);
    pending_.erase(0, key.length);
  }
  return out;
}

// A 16-bit unit needs at most three bytes: U+2588 becomes E2h 96h 88h.
void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace dosbox
