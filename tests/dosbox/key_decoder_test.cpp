// A terminal's keys as the codes a PC's BIOS gives, the user's text as code page 437
// typed and piped alike, and the typeahead a program leaves for the next reader.
#include "dosbox/console/key_decoder.h"

#include <gtest/gtest.h>

#include "dosbox/console/cp437.h"
#include "dosbox/console/typeahead.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
using console_wire::kAlt;
using console_wire::kCtrl;
using console_wire::kShift;

constexpr unsigned char kShiftCtrl = kShift | kCtrl;

std::vector<PcKey> decoded(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<PcKey> keys;
  decoder.feed(bytes, keys);
  EXPECT_FALSE(decoder.waiting()) << testing::PrintToString(bytes);
  return keys;
}

TEST(KeyDecoder, TerminalKeysArePcKeys) {
  const struct {
    std::string bytes;
    std::vector<PcKey> keys;
  } cases[] = {
      {"aZ 1!", {{0x1E, 'a'}, {0x2C, 'Z', kShift}, {0x39, ' '}, {0x02, '1'}, {0x02, '!', kShift}}},
      {"\r\x7f\t\n", {{0x1C, 0x0D}, {0x0E, 0x08}, {0x0F, 0x09}, {0x1C, 0x0A, kCtrl}}},
      {"\x03\x1a", {kCtrlC, {0x2C, 0x1A, kCtrl}}},
      {"\x1b[Z", {{0x0F, 0, kShift}}},  // Shift-Tab
      // Alt and a key: its scan code, ASCII 0
      {"\x1bx\x1bX\x1b" "1\x1b" "0\x1b-\x1b\x7f", {{0x2D, 0, kAlt}, {0x2D, 0, kAlt | kShift}, {0x78, 0, kAlt},
                                                   {0x81, 0, kAlt}, {0x82, 0, kAlt}, {0x0E, 0, kAlt}}},
      {"\xc3\xa9\xe2\x94\x80\xce\xb1", {{0, 0x82}, {0, 0xC4}, {0, 0xE0}}},  // é, ─, α in code page 437
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// Each function and grey key, plain and with Shift, Ctrl and Alt (xterm's parameters 2,
// 5 and 3), against the codes of the PC's BIOS.
TEST(KeyDecoder, ModifiedKeysHaveTheBiosCodes) {
  const struct {
    const char* name;
    std::string sequence;  // with %d for xterm's modifier parameter
    unsigned short plain, shift, ctrl, alt;
  } keys[] = {
      {"F1", "\x1b[1;%dP", 0x3B00, 0x5400, 0x5E00, 0x6800},   {"F2", "\x1b[1;%dQ", 0x3C00, 0x5500, 0x5F00, 0x6900},
      {"F3", "\x1b[1;%dR", 0x3D00, 0x5600, 0x6000, 0x6A00},   {"F4", "\x1b[1;%dS", 0x3E00, 0x5700, 0x6100, 0x6B00},
      {"F5", "\x1b[15;%d~", 0x3F00, 0x5800, 0x6200, 0x6C00},  {"F6", "\x1b[17;%d~", 0x4000, 0x5900, 0x6300, 0x6D00},
      {"F7", "\x1b[18;%d~", 0x4100, 0x5A00, 0x6400, 0x6E00},  {"F8", "\x1b[19;%d~", 0x4200, 0x5B00, 0x6500, 0x6F00},
      {"F9", "\x1b[20;%d~", 0x4300, 0x5C00, 0x6600, 0x7000},  {"F10", "\x1b[21;%d~", 0x4400, 0x5D00, 0x6700, 0x7100},
      {"F11", "\x1b[23;%d~", 0x8500, 0x8700, 0x8900, 0x8B00}, {"F12", "\x1b[24;%d~", 0x8600, 0x8800, 0x8A00, 0x8C00},
      {"Up", "\x1b[1;%dA", 0x48E0, 0x48E0, 0x8DE0, 0x9800},   {"Down", "\x1b[1;%dB", 0x50E0, 0x50E0, 0x91E0, 0xA000},
      {"Right", "\x1b[1;%dC", 0x4DE0, 0x4DE0, 0x74E0, 0x9D00}, {"Left", "\x1b[1;%dD", 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
      {"Home", "\x1b[1;%dH", 0x47E0, 0x47E0, 0x77E0, 0x9700}, {"End", "\x1b[1;%dF", 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
      {"Insert", "\x1b[2;%d~", 0x52E0, 0x52E0, 0x92E0, 0xA200}, {"Delete", "\x1b[3;%d~", 0x53E0, 0x53E0, 0x93E0, 0xA300},
      {"PgUp", "\x1b[5;%d~", 0x49E0, 0x49E0, 0x84E0, 0x9900}, {"PgDn", "\x1b[6;%d~", 0x51E0, 0x51E0, 0x76E0, 0xA100},
  };
  const auto key = [](unsigned short code, unsigned char shifts) {
    return PcKey{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF), shifts};
  };
  for (const auto& k : keys) {
    for (const auto& [modifier, code, shifts] :
         {std::tuple{1, k.plain, 0}, {2, k.shift, +kShift}, {5, k.ctrl, +kCtrl}, {3, k.alt, +kAlt},
          {6, k.ctrl, kShiftCtrl}, {9, k.alt, +kAlt}}) {  // Ctrl before Shift; Meta as Alt
      char bytes[32];
      std::snprintf(bytes, sizeof bytes, k.sequence.c_str(), modifier);
      EXPECT_EQ(decoded(bytes), std::vector<PcKey>{key(code, static_cast<unsigned char>(shifts))})
          << k.name << " with modifier " << modifier;
    }
  }
}

// The same keys as other terminals send them.
TEST(KeyDecoder, OtherTerminalsVariants) {
  const struct {
    std::string bytes;
    std::vector<PcKey> keys;
  } cases[] = {
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {{0x3B, 0}, {0x3C, 0}, {0x3D, 0}, {0x3E, 0}, {0x3F, 0}}},  // Linux console
      {"\x1bOP\x1bOS\x1bOA\x1bOH", {{0x3B, 0}, {0x3E, 0}, {0x48, 0xE0}, {0x47, 0xE0}}},  // SS3, application mode
      {"\x1bO2P\x1bO5D", {{0x54, 0, kShift}, {0x73, 0xE0, kCtrl}}},  // SS3 with the modifier alone
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {{0x47, 0xE0}, {0x4F, 0xE0}, {0x47, 0xE0}, {0x4F, 0xE0}}},
      {"\x1b[11~\x1b[14~", {{0x3B, 0}, {0x3E, 0}}},
      {"\x1b[11^\x1b[5^\x1b[3$\x1b[2@", {{0x5E, 0, kCtrl}, {0x84, 0xE0, kCtrl}, {0x53, 0xE0, kShift},
                                         {0x92, 0xE0, kShiftCtrl}}},  // rxvt
      {"\x1b[99~a", {{0x1E, 'a'}}},  // a key the PC has not: nothing, and the next one whole
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, ASequenceCutShortWaitsAndALoneEscIsEsc) {
  KeyDecoder decoder;
  std::vector<PcKey> keys;
  decoder.feed("\x1b[", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.lone_escape());
  decoder.feed("6~", keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{0x51, 0xE0}}));
  keys.clear();
  decoder.feed("\x1b", keys);
  EXPECT_TRUE(decoder.lone_escape());
  decoder.flush(keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{0x01, 0x1B}}));
  keys.clear();
  decoder.feed("\x1b[1;", keys);  // given up: Esc, then its bytes as keys
  decoder.flush(keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{0x01, 0x1B}, {0x1A, '['}, {0x02, '1'}, {0x27, ';'}}));
  EXPECT_FALSE(decoder.waiting());
}

// A byte that starts no UTF-8 character (a Latin-1 terminal's) is that Latin-1
// character, and the keys after it are theirs; one cut short waits for its rest.
TEST(KeyDecoder, ALatin1ByteSwallowsNoKey) {
  EXPECT_EQ(decoded("\xe9" "ab"), (std::vector<PcKey>{{0, 0x82}, {0x1E, 'a'}, {0x30, 'b'}}));   // é
  EXPECT_EQ(decoded("M\xfc" "ller"s).size(), 6u);
  EXPECT_EQ(decoded("\xc3("), (std::vector<PcKey>{{0x0A, '(', kShift}}));  // Ã, which code page 437 has not
  KeyDecoder decoder;
  std::vector<PcKey> keys;
  decoder.feed("\xc3", keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed("\xbc", keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{0, 0x81}}));  // ü, its bytes in two reads
  keys.clear();
  decoder.feed("\xc3", keys);
  decoder.flush(keys);  // never finished: Latin-1's Ã, which code page 437 has not
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.waiting());
}

// "Müller" typed (the decoder) and piped (CodePage437Text) are the same six bytes, in
// UTF-8 and in Latin-1.
TEST(CodePage437Text, TextTypedAndPipedAlike) {
  for (const std::string& text : {"M\xc3\xbcller"s, "M\xfcller"s}) {
    CodePage437Text piped;
    std::string bytes;
    for (char c : text) bytes += piped.take(c);
    bytes += piped.finish();
    EXPECT_EQ(bytes, "M\x81ller"s) << testing::PrintToString(text);
    std::string typed;
    for (const PcKey& key : decoded(text)) typed += static_cast<char>(key.ascii);
    EXPECT_EQ(typed, bytes) << testing::PrintToString(text);
  }
  CodePage437Text piped;
  EXPECT_EQ(piped.take('\xe2'), "");
  EXPECT_EQ(piped.take('\x94'), "");
  EXPECT_EQ(piped.take('\x80'), "\xc4"s);  // ─
  EXPECT_EQ(piped.take('\xc3'), "");
  EXPECT_EQ(piped.finish(), "");  // Ã: none
}

// The driver's prompt takes the typeahead a line at a time, edited as a terminal's line
// discipline edits it; what follows the line stays for the next reader.
TEST(Typeahead, TheDriversReadTakesALineAndLeavesTheRest) {
  Typeahead typeahead;
  typeahead.give_back(decoded("Nx\x7fo\ryes\x1b[A\r\x1b" "1"));
  typeahead.give_back({{0x15, 'Y'}, {0x1C, 0x0D}});  // given back later, typed before: first
  EXPECT_EQ(typeahead.take_line(), "Y\n");
  EXPECT_EQ(typeahead.take_line(), "No\n");
  EXPECT_EQ(typeahead.take_line(), "yes\n");  // the arrow has no text
  EXPECT_FALSE(typeahead.empty());
  EXPECT_EQ(typeahead.take_line(), "");  // Alt-1: no text either, and no Enter
  EXPECT_TRUE(typeahead.empty());

  std::vector<PcKey> keys = decoded("ab");
  keys.push_back({0x01, 0x1B});  // Esc starts the line again
  for (const PcKey& key : decoded("c\xc3\xbc\x03")) keys.push_back(key);
  typeahead.give_back(keys);
  EXPECT_EQ(typeahead.take_line(), "c\xc3\xbc");  // no Enter: the rest is the terminal's
  typeahead.give_back(decoded("a\r"));
  EXPECT_EQ(typeahead.take_all(), (std::vector<PcKey>{{0x1E, 'a'}, {0x1C, 0x0D}}));
  EXPECT_TRUE(typeahead.empty());
}

}  // namespace
}  // namespace dosbox
