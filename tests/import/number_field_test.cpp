#include "import/number_field.h"
#include "tests/support/visible.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace korvanel {
namespace {

using testing::visible;

// The bit pattern as well, so that -0 and +0 differ.
std::string described(std::optional<float> value) {
  if (!value) return "refused";
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%08X)", static_cast<double>(*value),
                std::bit_cast<std::uint32_t>(*value));
  return text;
}

struct FieldCase {
  const char* field;
  std::optional<float> expected;
};

constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

void expect_reads(const FieldCase& c) {
  const std::optional<float> actual = read_number_field(c.field);
  const bool same = actual.has_value() == c.expected.has_value() &&
                    (!actual || std::bit_cast<std::uint32_t>(*actual) ==
                                    std::bit_cast<std::uint32_t>(*c.expected));
  EXPECT_TRUE(same) << visible(c.field) << " read as " << described(actual) << ", expected "
                    << described(c.expected);
}

TEST(NumberField, ReadsTheWrittenForms) {
  const FieldCase cases[] = {
      {"1.5E3", 1500.0f},   {"1.5e3", 1500.0f},  {"1.5D3", 1500.0f},   {"1.5d3", 1500.0f},
      {"1.5E+3", 1500.0f},  {"1.5+3", 1500.0f},  {"1.5-3", 0.0015f},   {"15E-1", 1.5f},
      {"-.5", -0.5f},       {"7", 7.0f},         {"7.", 7.0f},         {"+7", 7.0f},
      {"0.001", 0.001f},    {"00012.50", 12.5f}, {"1E0", 1.0f},        {"5.-3", 0.005f},
      {"1E00000000000", 1.0f},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberField, IgnoresBlanksAndTabsAndStopsAtAComma) {
  const FieldCase cases[] = {
      {"1 2 3", 123.0f},          {"1\t2", 12.0f},         {"  - 1.5 E + 3", -1500.0f},
      {"1.5 E 3", 1500.0f},       {"1.5+ 3", 1500.0f},     {"1.0,2.0", 1.0f},
      {"1,5", 1.0f},              {",5", 0.0f},            {"  2.5,", 2.5f},
  };
  for (const auto& c : cases) expect_reads(c);
}

// Fifteen characters count, blanks included; the rest is not looked at.
TEST(NumberField, ReadsOnlyTheFirstFifteenCharacters) {
  const FieldCase cases[] = {
      {"0.12345678901234567890", 0.1234567890123f},
      {"             2.5 ", 2.0f},
      {"               2.5", 0.0f},
      {"123456789012345E3", 123456789012345.0f},
      {"1.5E3          x", 1500.0f},
  };
  for (const auto& c : cases) expect_reads(c);
}

// An empty field, a lone sign and a lone point read as 0. A minus sign written
// before a zero keeps its sign, which no later step can show.
TEST(NumberField, ReadsNothingAsZero) {
  const FieldCase cases[] = {
      {"", 0.0f},    {"               ", 0.0f}, {"\t", 0.0f},    {"-", 0.0f},   {"+", 0.0f},
      {" - ", 0.0f}, {".", 0.0f},               {"+.", 0.0f},    {"-.", -0.0f}, {"-0", -0.0f},
      {"0E5", 0.0f}, {"-0.000", -0.0f},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberField, RoundsToTheNearestRealTiesToEven) {
  const FieldCase cases[] = {
      {"16777217", 16777216.0f},         // halfway, to the even neighbour below
      {"16777219", 16777220.0f},         // halfway, to the even neighbour above
      {"16777217.000001", 16777218.0f},  // just past the middle
      {"0.1", 0.1f},
      {"3.4028234E38", kLargest},
      {"3.4028234663E38", kLargest},
  };
  for (const auto& c : cases) expect_reads(c);
}

// The comparison with the largest real is made on the value as written.
TEST(NumberField, RefusesMagnitudesBeyondTheLargestReal) {
  const FieldCase cases[] = {
      {"3.4028235E38", std::nullopt},    {"-3.4028235E38", std::nullopt},
      {"3.40282347E38", std::nullopt},   {"3.4028234664E38", std::nullopt},
      {"340282346639E27", std::nullopt}, {"340282346638E27", 3.40282346638e38f},
      {".340282347E39", std::nullopt},   {"1.5E39", std::nullopt},
      {"1E10000", std::nullopt},         {"1E99999999999", std::nullopt},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberField, KeepsSubnormalsAndReadsWhatRoundsAwayAsZero) {
  const FieldCase cases[] = {
      {"1E-50", 0.0f},
      {"-1E-50", -0.0f},
      {"1E-40", std::bit_cast<float>(0x000116C2U)},
      {"1.4E-45", kSmallest},
      {"7.1E-46", kSmallest},  // above half the smallest subnormal
      {"7.0E-46", 0.0f},       // below it
      {"1.17549435E-38", std::numeric_limits<float>::min()},
      {"1E-10000", 0.0f},
      {"0E10000", 0.0f},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberField, RefusesWhatIsNotOneDecimalNumber) {
  const char* const refused[] = {
      "E3",    ".E3",    "-E3",    "e",      "+-1",   "--1",    "-+1",    ".-5",
      "1.5E",  "1.5e",   "1.5D",   "1.5+",   "1.5-",  "1.5E+",  "1.5E-",  "1D",
      "1.5Q3", "1.5q3",  "INF",    "NaN",    "1..5",  "..",     "1-2-3",  "12-",
      "1.5EE3", "1E1E1", "1.5E3.", "1.5E+-3", "x1",   "1x",     "1;2",    "1/2",
  };
  for (const char* field : refused) expect_reads({field, std::nullopt});
}

}  // namespace
}  // namespace korvanel
