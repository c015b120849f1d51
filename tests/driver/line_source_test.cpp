#include "driver/line_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/line_sources.h"
#include "tests/support/string_line_source.h"
#include "tests/support/visible.h"

namespace korvanel {
namespace {

using testing::visible;

// Every line of `text` with its first `keep` characters, read in blocks of
// `block_size` bytes, so that line ends, carriage returns and the kept columns fall
// across block boundaries.
std::vector<std::string> lines_of(const std::string& text, std::size_t keep, std::size_t block_size) {
  LineSource source(std::make_unique<StringBytes>(text), block_size);
  std::vector<std::string> lines;
  std::string line;
  LineSource::Status status;
  while ((status = source.next_line(line, keep)) == LineSource::Status::Line) lines.push_back(line);
  EXPECT_EQ(status, LineSource::Status::End);
  return lines;
}

TEST(LineSource, LinesEndAtLineFeedTheirTextAtTheFirstCarriageReturnAndOnlyKeptColumnsAreKept) {
  struct Case {
    std::string text;
    std::size_t keep;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\nthree\rjunk\n\nlast", 80, {"one", "two", "three", "", "last"}},
      {"", 80, {}},
      {"\n", 80, {""}},
      {"\r\n\r", 80, {"", ""}},
      {"abcdef\r\nxy\n", 3, {"abc", "xy"}},
      {"abc\rdef\nghi", 2, {"ab", "gh"}},
      {"abc\n", 0, {""}},
      {std::string(200, 'x') + "\n" + "S,1\n", 80, {std::string(80, 'x'), "S,1"}},
      {"ab\r\r\rcd\n\n", 80, {"ab", ""}},
  };
  for (const Case& c : cases) {
    for (std::size_t block_size : {1, 3, 64, 65536}) {
      SCOPED_TRACE(visible(c.text.substr(0, 40)) + " keep " + std::to_string(c.keep) + " block " +
                   std::to_string(block_size));
      EXPECT_EQ(lines_of(c.text, c.keep, block_size), c.lines);
    }
  }
  EXPECT_EQ(fixed_field("short", 8), "short   ");
  EXPECT_EQ(fixed_field("much too long", 4), "much");
}

TEST(LineSource, CharactersOfALineThenItsEndAndTheRestOfALineSkipped) {
  StringLineSource source("ab\r\n\nxyz");
  std::string seen;
  char c;
  for (LineSource::Next next; (next = source.next_character(c)) != LineSource::Next::End;)
    seen += next == LineSource::Next::Character ? std::string(1, c) : "|";
  EXPECT_EQ(seen, "ab||xyz|");

  // Reading past the rest of a line reads nothing when no line has been begun.
  StringLineSource lines("12 rest\nnext\n");
  ASSERT_EQ(lines.next_character(c), LineSource::Next::Character);
  ASSERT_EQ(lines.skip_rest_of_line(), LineSource::Status::Line);
  ASSERT_EQ(lines.skip_rest_of_line(), LineSource::Status::Line);
  std::string line;
  ASSERT_EQ(lines.next_line(line, 80), LineSource::Status::Line);
  EXPECT_EQ(line, "next");
}

// Reading past a line with a limit: within the limit the whole line with its line end,
// beyond it the line goes on where the limit stopped. Nothing is read when no line has
// been begun.
TEST(LineSource, ReadingPastTheRestOfALineStopsAtTheLimit) {
  struct Case {
    std::size_t limit;
    std::string next;  // the line read afterwards
    std::size_t taken;
  };
  for (const Case& c : {Case{100, "next", 11}, Case{10, "next", 11}, Case{9, "", 10}, Case{3, "z", 4}}) {
    SCOPED_TRACE(c.limit);
    testing::CountingBytes source("1wxyz\r\r\r\r\r\nnext\n");
    char c1;
    ASSERT_EQ(source.next_character(c1), LineSource::Next::Character);
    ASSERT_EQ(source.skip_rest_of_line(c.limit), LineSource::Status::Line);
    EXPECT_EQ(source.taken, c.taken);
    std::string line;
    ASSERT_EQ(source.next_line(line, 80), LineSource::Status::Line);
    EXPECT_EQ(line, c.next);
  }
  testing::CountingBytes fresh("\nnext\n");
  std::string line;
  ASSERT_EQ(fresh.next_line(line, 80), LineSource::Status::Line);
  ASSERT_EQ(fresh.skip_rest_of_line(5), LineSource::Status::Line);
  EXPECT_EQ(fresh.taken, 1u);
}

TEST(LineSource, AReadFailureFailsTheLineBeingReadEvenPastItsKeptColumns) {
  testing::FailingAfterText source("first\nsecond line without its end");
  std::string line;
  ASSERT_EQ(source.next_line(line, 80), LineSource::Status::Line);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(source.next_line(line, 3), LineSource::Status::Failure);
}

}  // namespace
}  // namespace korvanel
