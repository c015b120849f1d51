// The console link's messages as bytes on the line, both ways: the decoder taking
// them however the line cuts them, and every kind encoded as the resident program
// (dos_console.asm) sends or reads it and decoded back.
#include "dosbox/wire/console_link_wire.h"

#include <gtest/gtest.h>

namespace dosbox {
namespace {

using namespace std::string_literals;
namespace wire = console_wire;

std::vector<wire::Cell> cells(std::string_view text, unsigned char attribute = 0x07) {
  std::vector<wire::Cell> out;
  for (char c : text) out.push_back({static_cast<unsigned char>(c), attribute});
  return out;
}

TEST(ConsoleLinkWire, MessagesComeWholeHoweverTheBytesAreCut) {
  const std::string bytes = "H\x02"s
                            "P\x03\x50\x19"s
                            "R\x02\x09\x07\x02hi\x1e\x01X\x17\x00"s  // "hi", "X" yellow on blue, fill 17h
                            "?"s                                     // not a message: skipped
                            "S\x03"s
                            "C\x18\x04\x00"s
                            "E\x07\x0c"s
                            "K\x02\x07"s
                            "M\x13\x28\x19"s
                            "O\x02\x03" "e\r\n"s
                            "L\x09\x06\x3b\x00\x02\x15y\x00"s
                            "X\x05\x01\x01"s;
  std::vector<wire::Cell> row = cells("hi");
  row.push_back({'X', 0x1E});
  const std::vector<wire::ProgramMessage> expected = {
      wire::Hello{2},           wire::ProgramBegins{3, 80, 25},  wire::RowCells{2, row, 0x17},
      wire::Scrolled{3},        wire::CursorAt{24, 4, false},    wire::FrameEnds{7, 12},
      wire::KeyWanted{2, 7},    wire::ModeChanged{0x13, 40, 25}, wire::Output{2, "e\r\n"},
      wire::KeysLeft{9, {{0x3B, 0, wire::kShift}, {0x15, 'y'}}},    wire::ProgramEnds{0x105, true},
  };
  for (std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
    wire::ProgramMessageDecoder decoder;
    std::vector<wire::ProgramMessage> messages;
    for (std::size_t at = 0; at < bytes.size(); at += piece) decoder.feed(bytes.substr(at, piece), messages);
    EXPECT_EQ(messages, expected) << "in pieces of " << piece;
  }
}

// Each kind as its bytes: encoded to them, and decoded from them (a byte at a time,
// behind a byte that starts no message) to the same message.
TEST(ConsoleLinkWire, EveryKindEncodesToItsBytesAndDecodesBack) {
  std::vector<wire::Cell> two_colours = cells("ab", 0x1E);
  two_colours.push_back({'X', 0x07});
  const struct {
    wire::ProgramMessage message;
    std::string bytes;
  } program_cases[] = {
      {wire::Hello{wire::kLinkVersion}, "H\x02"s},
      {wire::ProgramBegins{3, 80, 25}, "P\x03\x50\x19"s},
      {wire::ModeChanged{7, 80, 50}, "M\x07\x50\x32"s},
      {wire::Scrolled{24}, "S\x18"s},
      {wire::RowCells{5, two_colours, 0x07}, "R\x05\x07\x1e\x02" "ab\x07\x01X"s},
      {wire::RowCells{0, cells("hi"), 0x17}, "R\x00\x06\x07\x02hi\x17\x00"s},  // blanks on blue after them
      {wire::RowCells{24, {}, 0x07}, "R\x18\x00"s},                             // a blank row
      {wire::RowCells{1, {}, 0x70}, "R\x01\x02\x70\x00"s},
      {wire::CursorAt{24, 79, true}, "C\x18\x4f\x01"s},
      {wire::FrameEnds{255, 15}, "E\xff\x0f"s},
      {wire::KeyWanted{wire::kWantsLine, 3}, "K\x02\x03"s},
      {wire::KeysLeft{7, {{0x1C, 0x0D}, {0x73, 0xE0, wire::kCtrl}}}, "L\x07\x06\x1c\x0d\x00\x73\xe0\x04"s},
      {wire::KeysLeft{0, {}}, "L\x00\x00"s},
      {wire::ProgramEnds{0x0203, false}, "X\x03\x02\x00"s},
      {wire::ProgramEnds{0, true}, "X\x00\x00\x01"s},
      {wire::Output{1, "a\r\n"}, "O\x01\x03" "a\r\n"s},
      {wire::Output{2, ""}, "O\x02\x00"s},
  };
  for (const auto& c : program_cases) {
    EXPECT_EQ(wire::encode(c.message), c.bytes) << testing::PrintToString(c.bytes);
    wire::ProgramMessageDecoder decoder;
    std::vector<wire::ProgramMessage> decoded;
    for (char byte : "?"s + c.bytes) decoder.feed(std::string_view(&byte, 1), decoded);
    EXPECT_EQ(decoded, std::vector<wire::ProgramMessage>{c.message}) << testing::PrintToString(c.bytes);
  }

  const struct {
    wire::DriverMessage message;
    std::string bytes;
  } driver_cases[] = {
      {wire::KeyTyped{{0x1C, 0x0D}}, "k\x1c\x0d\x00"s},
      {wire::KeyTyped{{0x68, 0x00, wire::kAlt}}, "k\x68\x00\x08"s},
      {wire::KeyTyped{{0x48, 0xE0, wire::kShiftKeys}}, "k\x48\xe0\x0e"s},
      {wire::CtrlBreak{}, "b"s},
      {wire::InputEnded{}, "z"s},
      {wire::DriverOptions{wire::kAskForKeys | wire::kStreamOutput}, "o\x03"s},
  };
  for (const auto& c : driver_cases) {
    EXPECT_EQ(wire::encode(c.message), c.bytes) << testing::PrintToString(c.bytes);
    wire::DriverMessageDecoder decoder;
    std::vector<wire::DriverMessage> decoded;
    for (char byte : "K"s + c.bytes) decoder.feed(std::string_view(&byte, 1), decoded);  // a program's letter: skipped
    EXPECT_EQ(decoded, std::vector<wire::DriverMessage>{c.message}) << testing::PrintToString(c.bytes);
  }
}

// The decoder believes no field: each message is bounded by the screen the last begin or
// mode described (here 80 by 25, then the shapes given), and what does not fit is
// dropped, or given as DOS would take it.
TEST(ConsoleLinkWire, EveryFieldIsBoundedByTheScreenItDescribes) {
  const std::string wide(81, 'a');
  const std::string full(80, 'a');
  const struct {
    std::string bytes;  // after a begin of 80 by 25
    std::vector<wire::ProgramMessage> expected;
  } cases[] = {
      {"H\x01"s, {}},                                   // another version
      {"P\x03\x50\x00"s, {}},                           // no rows
      {"M\x03\x50\x33"s, {}},                           // more rows than any screen
      {"M\x03\x00\x19"s, {}},                           // no columns
      {"S\x00"s, {}},
      {"S\xff"s, {wire::Scrolled{25}}},                 // the whole screen, no more
      {"R\x19\x00"s, {}},                               // below the last row
      {"R\x18\x00"s, {wire::RowCells{24, {}, 0x07}}},
      {"R\x00\x53\x07\x51"s + wide, {}},                // wider than the screen
      {"R\x00\x52\x07\x50"s + full, {wire::RowCells{0, cells(full), 0x07}}},
      {"R\x00\x03\x07\x05" "a"s, {}},                   // a run cut short
      {"R\x00\x01\x07"s, {}},                           // an attribute without its count
      {"R\x00\x05\x07\x00\x1e\x01" "a"s, {}},           // an empty run before another
      {"C\x19\x00\x01"s, {wire::CursorAt{24, 0, false}}},  // off the screen: not shown
      {"C\x00\x50\x01"s, {wire::CursorAt{0, 79, false}}},
      {"C\x00\x00\x02"s, {}},
      {"E\x01\xff"s, {wire::FrameEnds{1, wire::kBiosBufferKeys}}},
      {"K\x03\x00"s, {}},
      {"X\x00\x00\x02"s, {}},
      {"O\x03\x01" "a"s, {}},                             // no such handle
      {"O\x00\x00"s, {}},
      {"L\x00\x02\x3b\x00"s, {}},                      // a key cut short
      {"L\x00\x03\x3b\x00\x01"s, {}},                  // right Shift: no key of the link's
      {"L\x00\x63"s + std::string(99, '\0'), {}},         // 33 keys: more than one holds
      {"L\x00\x03\x1c\x0d\x00" "X\x00\x00\x00"s, {wire::KeysLeft{0, {{0x1C, 0x0D}}}, wire::ProgramEnds{0, false}}},
      // no text screen: no rows, scrolls or cursor
      {"M\x13\x28\x19" "R\x00\x00" "S\x01" "C\x00\x00\x01"s, {wire::ModeChanged{0x13, 40, 25}}},
      {"M\x03\x84\x19" "R\x00\x00"s, {wire::ModeChanged{3, 132, 25}}},  // wider than the link shows
      // a screen of 40 by 10 bounds what follows by its own size
      {"M\x01\x28\x0a" "R\x0a\x00" "R\x09\x00" "S\x0b" "C\x09\x28\x01"s,
       {wire::ModeChanged{1, 40, 10}, wire::RowCells{9, {}, 0x07}, wire::Scrolled{10}, wire::CursorAt{9, 39, false}}},
  };
  for (const auto& c : cases) {
    wire::ProgramMessageDecoder decoder;
    std::vector<wire::ProgramMessage> messages;
    decoder.feed("P\x03\x50\x19"s + c.bytes, messages);
    ASSERT_FALSE(messages.empty());
    messages.erase(messages.begin());
    EXPECT_EQ(messages, c.expected) << testing::PrintToString(c.bytes);
  }
  // The driver's key with shift bits the BIOS's link carries none of is dropped whole.
  wire::DriverMessageDecoder decoder;
  std::vector<wire::DriverMessage> decoded;
  decoder.feed("k\x1e\x61\x10" "k\x1e\x61\x00"s, decoded);
  EXPECT_EQ(decoded, (std::vector<wire::DriverMessage>{wire::KeyTyped{{0x1E, 'a'}}}));
}

}  // namespace
}  // namespace dosbox
