#include "import/transformation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvanel {
namespace {

static_assert(std::bit_cast<std::uint32_t>(kScaleBandLow) == 0x3F7D70A4U);
static_assert(std::bit_cast<std::uint32_t>(kScaleBandHigh) == 0x3F8147AEU);

DomainDescription domain(float c, float s, float f, float x0, float y0) {
  DomainDescription d;
  d.rotation_cosine = c;
  d.rotation_sine = s;
  d.scale_factor = f;
  d.pivot_x = x0;
  d.pivot_y = y0;
  return d;
}

MeasurementPoint transformed(MeasurementPoint point, const DomainDescription& d) {
  MeasurementPointTable table;
  table.points.push_back(point);
  transform_points(table, d);
  return table.points.front();
}

std::string described(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%08X)", static_cast<double>(value),
                std::bit_cast<std::uint32_t>(value));
  return text;
}

void expect_point(MeasurementPoint actual, float x, float y, const std::string& what) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.x), std::bit_cast<std::uint32_t>(x))
      << what << ": x is " << described(actual.x) << ", expected " << described(x);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.y), std::bit_cast<std::uint32_t>(y))
      << what << ": y is " << described(actual.y) << ", expected " << described(y);
}

// The band is closed, and bounded by the 4-byte values of 0.99 and 1.01.
TEST(Transformation, ScalesOnlyOutsideTheScaleBand) {
  struct ScaleCase {
    std::uint32_t f_bits;
    bool scales;
  };
  const ScaleCase cases[] = {
      {0x3F7D70A3U, true},   // 0.98999995
      {0x3F7D70A4U, false},  // 0.99000001
      {0x3F800000U, false},  // 1
      {0x3F8147AEU, false},  // 1.00999999
      {0x3F8147AFU, true},   // 1.0100001
      {0x00000000U, true},   // 0: every point to the origin
      {0xBF800000U, true},   // -1: reflected through the origin
  };
  const MeasurementPoint point{3.0f, 7.0f, 42.0f};
  for (const auto& c : cases) {
    const float f = std::bit_cast<float>(c.f_bits);
    const MeasurementPoint actual = transformed(point, domain(1, 0, f, 0, 0));
    const float x = c.scales ? static_cast<float>(static_cast<long double>(f) * 3.0L) : 3.0f;
    const float y = c.scales ? static_cast<float>(static_cast<long double>(f) * 7.0L) : 7.0f;
    expect_point(actual, x, y, "F = " + described(f));
    EXPECT_EQ(actual.concentration, 42.0f);
  }
}

// C = cos t and S = sin t turn a point clockwise by t about the pivot.
TEST(Transformation, TurnsAboutThePivot) {
  expect_point(transformed({1, 0, 0}, domain(0, 1, 1, 0, 0)), 0, -1, "(1, 0) a quarter turn");
  expect_point(transformed({0, 1, 0}, domain(0, 1, 1, 0, 0)), 1, 0, "(0, 1) a quarter turn");
  // The new y is formed from dx and dy of the same point, not from the new x.
  expect_point(transformed({11, 20, 0}, domain(0, 1, 1, 10, 20)), 10, 19, "about (10, 20)");
  expect_point(transformed({5, -2, 0}, domain(0.6f, 0.8f, 1, 5, -2)), 5, -2, "the pivot itself");
}

// Scaling is about the origin of the measurement coordinates; the pivot is not scaled.
TEST(Transformation, ScalesBeforeTurningAndLeavesThePivotAlone) {
  expect_point(transformed({1, 0, 0}, domain(0, 1, 2, 1, 0)), 1, -1, "scaled to (2, 0)");
  expect_point(transformed({1, 1, 0}, domain(1, 0, 2, 1, 1)), 2, 2, "pivot (1, 1)");
}

// (C dx + S dy) + X0 is rounded once: here the parts of the products below a 4-byte
// real's last bit decide the rounding of the sums, which 4-byte arithmetic would lose
// (it gives 1 and 1 + 2^-22).
TEST(Transformation, RoundsOnlyWhereAValueIsStored) {
  const float one_up = std::bit_cast<float>(0x3F800001U);  // 1 + 2^-23
  expect_point(transformed({one_up, 1, 0}, domain(one_up, -0x3p-24f, 1, 0, 0)), one_up,
               std::bit_cast<float>(0x3F800003U), "sums just past the middle");
  // dx is a stored 4-byte value: 1 - 1E8 becomes -1E8, so the point lands on 0.
  expect_point(transformed({1, 0, 0}, domain(1, 0, 1, 1.0e8f, 0)), 0, 0, "dx stored");
}

TEST(Transformation, LeavesAnEmptyTableEmpty) {
  MeasurementPointTable table;
  transform_points(table, domain(0, 1, 2, 1, 1));
  EXPECT_TRUE(table.points.empty());
}

}  // namespace
}  // namespace korvanel
