#include "import/row_tokenizer.h"
#include "tests/support/visible.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace korvanel {
namespace {

using testing::visible;

constexpr int kLineLength = 80;

// The value part of a point row as the reader hands it over: an 80-column buffer.
std::string line(std::string text) {
  text.resize(kLineLength, ' ');
  return text;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

struct RowCase {
  std::string text;
  int count;
  int flag;
  std::vector<float> values;  // the values expected in place, first to last
};

void expect_row(const RowCase& c, int length = kLineLength) {
  std::array<float, 8> values;
  values.fill(-999.0f);
  const int flag = tokenize_row(c.text, length, c.count, values);
  EXPECT_EQ(flag, c.flag) << visible(c.text);
  for (std::size_t j = 0; j < c.values.size(); ++j) {
    EXPECT_EQ(values[j], c.values[j]) << visible(c.text) << ", value " << j + 1;
  }
}

TEST(RowTokenizer, SplitsAtBlanksAndCommas) {
  const RowCase cases[] = {
      {line("1.0,2.0,3.0"), 3, 0, {1, 2, 3}},
      {line("   1 2 3"), 3, 0, {1, 2, 3}},
      {line(", 1 2 3"), 3, 0, {1, 2, 3}},
      {line("1,,2,3"), 3, 0, {1, 2, 3}},
      {line("1 , 2 , 3"), 3, 0, {1, 2, 3}},
      {line("1.5E3 1.5e3,1.5D3"), 3, 0, {1500, 1500, 1500}},
      {line("1.5+3 -.5 7"), 3, 0, {1500, -0.5f, 7}},
      {line("1 2 3 4 5"), 3, 0, {1, 2, 3, -999.0f}},
  };
  for (const auto& c : cases) expect_row(c);
}

TEST(RowTokenizer, FlagsAMissingOrUnreadableValue) {
  const RowCase cases[] = {
      {line("1 2"), 3, 1, {1, 2, -999.0f}},
      {line(""), 3, 1, {-999.0f}},
      {line(",,,"), 1, 1, {-999.0f}},
      {line("1;2;3"), 3, 1, {-999.0f}},
      {line("1 1.5E39 3"), 3, 1, {1, -999.0f}},
      {line("1 x 3"), 3, 1, {1, -999.0f}},
  };
  for (const auto& c : cases) expect_row(c);
}

TEST(RowTokenizer, ReadsTinyValuesAsZero) { expect_row({line("1E-50 2 3"), 3, 0, {0, 2, 3}}); }

// A tab is no separator: it is ignored inside the value it stands in.
TEST(RowTokenizer, TakesTabsAsPartOfAValue) {
  const RowCase cases[] = {
      {line("1\t2\t3"), 3, 1, {123, -999.0f}},
      {line("1\t2 5 6"), 3, 0, {12, 5, 6}},
  };
  for (const auto& c : cases) expect_row(c);
}

// A value's text starts right after the previous separator, so the blanks before a
// value count against its 15-character field; after a comma the count starts again.
TEST(RowTokenizer, CountsLeadingBlanksAgainstTheField) {
  const RowCase cases[] = {
      {line("1" + blanks(13) + "2.5 3"), 3, 0, {1, 2.5f, 3}},
      {line("1" + blanks(14) + "2.5 3"), 3, 0, {1, 2, 3}},
      {line("1" + blanks(15) + "2.5 3"), 3, 0, {1, 2, 3}},
      {line("1" + blanks(16) + "2.5 3"), 3, 0, {1, 0, 3}},
      {line("1 ," + blanks(12) + "2.5 3"), 3, 0, {1, 2.5f, 3}},
      {line("1" + blanks(14) + "2.5"), 2, 0, {1, 2}},
      {line("0.12345678901234567890 1 2"), 3, 0, {0.1234567890123f, 1, 2}},
  };
  for (const auto& c : cases) expect_row(c);
}

TEST(RowTokenizer, ExaminesOnlyTheGivenColumns) {
  expect_row({line("12345 6 7"), 1, 0, {123}}, 3);
  expect_row({line("1 2 3"), 3, 1, {1, 2, -999.0f}}, 3);
  // A text shorter than the columns examined is blank beyond its end.
  expect_row({"1 2 3", 3, 0, {1, 2, 3}});
}

TEST(RowTokenizer, ReadsNothingForACountOfZero) {
  expect_row({line(""), 0, 0, {-999.0f}});
  expect_row({line("x"), 0, 0, {-999.0f}});
}

}  // namespace
}  // namespace korvanel
