#include "import/exponent_edit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace korvanel {
namespace {

struct EditCase {
  float value;
  const char* expected;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string described(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%08X)", static_cast<double>(value),
                std::bit_cast<std::uint32_t>(value));
  return text;
}

void expect_edits(const EditCase& c) {
  EXPECT_EQ(quoted(exponent_edit(c.value)), quoted(c.expected)) << described(c.value);
}

TEST(ExponentEdit, WritesSixDigitsBehindThePointRightAligned) {
  const EditCase cases[] = {
      {12.5f, "    .125000E+02"},    {-0.001f, "   -.100000E-02"},
      {3.0f, "    .300000E+01"},     {1.0f, "    .100000E+01"},
      {0.5f, "    .500000E+00"},     {0.1f, "    .100000E+00"},
      {-7.0f, "   -.700000E+01"},    {123456.0f, "    .123456E+06"},
      {1.0e-5f, "    .100000E-04"},   {0.3f, "    .300000E+00"},
  };
  for (const auto& c : cases) expect_edits(c);
}

TEST(ExponentEdit, WritesZeroOfEitherSignUnsigned) {
  expect_edits({0.0f, "    .000000E+00"});
  expect_edits({-0.0f, "    .000000E+00"});
}

// A seventh digit of 5 or more rounds the sixth up in magnitude; halves included, and
// whatever the digits behind the seventh are.
TEST(ExponentEdit, RoundsTheSeventhDigitUpInMagnitude) {
  const EditCase cases[] = {
      {1000005.0f, "    .100001E+07"},   {-1000005.0f, "   -.100001E+07"},
      {1000004.0f, "    .100000E+07"},   {1000006.0f, "    .100001E+07"},
      {100000.5f, "    .100001E+06"},    {100001.5f, "    .100002E+06"},
      {10000.25f, "    .100003E+05"},    {1000.125f, "    .100013E+04"},
      {999999.5f, "    .100000E+07"},    {-999999.5f, "   -.100000E+07"},
      {9999995.0f, "    .100000E+08"},   {999999.4f, "    .999999E+06"},
  };
  for (const auto& c : cases) expect_edits(c);
}

TEST(ExponentEdit, CoversTheWholeRangeWithTwoExponentDigits) {
  const EditCase cases[] = {
      {std::numeric_limits<float>::max(), "    .340282E+39"},
      {-std::numeric_limits<float>::max(), "   -.340282E+39"},
      {std::numeric_limits<float>::min(), "    .117549E-37"},
      {std::numeric_limits<float>::denorm_min(), "    .140130E-44"},
      {-std::numeric_limits<float>::denorm_min(), "   -.140130E-44"},
      {1.0e38f, "    .100000E+39"},
      {1.0e-38f, "    .100000E-37"},
  };
  for (const auto& c : cases) expect_edits(c);
}

// Never written to TRACON.AUX; shown as the Fortran run-time shows them.
TEST(ExponentEdit, WritesInfinitiesAndNotANumberByName) {
  expect_edits({std::numeric_limits<float>::infinity(), "       Infinity"});
  expect_edits({-std::numeric_limits<float>::infinity(), "      -Infinity"});
  expect_edits({std::numeric_limits<float>::quiet_NaN(), "            NaN"});
}

}  // namespace
}  // namespace korvanel
