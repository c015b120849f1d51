// The transformation and the grid arithmetic against the x87 itself: each store of
// the rules done as its own instruction sequence (fld, fmul, fadd, fdiv, fstp), with
// the control word set to 037F (64-bit significand, to nearest, exceptions masked),
// on generated cases crowding the scale band and the halves of the frame test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "import/grid_geometry.h"
#include "import/transformation.h"
#include "tests/import/oracle/generated_cases.h"

namespace korvanel {
namespace {

using testing::GridCase;
using testing::TransformationCase;

constexpr std::size_t kCases = 150000;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string hex(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits(value));
  return text;
}

#if defined(__x86_64__) && defined(__GNUC__)

constexpr bool kHaveX87 = true;

// 64-bit significand, rounding to nearest, all exceptions masked; and the same with
// rounding toward zero, for the conversion to an integer.
const std::uint16_t kToNearest = 0x037F;
const std::uint16_t kTowardZero = 0x0F7F;

// a * b, rounded once when stored.
float x87_product(float a, float b) {
  float result;
  std::uint16_t saved;
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "flds %[a]\n\t"
      "fmuls %[b]\n\t"
      "fstps %[result]\n\t"
      "fldcw %[saved]"
      : [result] "=m"(result), [saved] "=m"(saved)
      : [a] "m"(a), [b] "m"(b), [cw] "m"(kToNearest)
      : "st", "st(1)");
  return result;
}

// (a - b) / d, rounded once when stored; with d = 1.0f just a - b.
float x87_difference_over(float a, float b, float d) {
  float result;
  std::uint16_t saved;
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "flds %[a]\n\t"
      "fsubs %[b]\n\t"
      "fdivs %[d]\n\t"
      "fstps %[result]\n\t"
      "fldcw %[saved]"
      : [result] "=m"(result), [saved] "=m"(saved)
      : [a] "m"(a), [b] "m"(b), [d] "m"(d), [cw] "m"(kToNearest)
      : "st", "st(1)");
  return result;
}

// (c * u + s * v) + p, or with negate (c * u - s * v) + p, rounded once when stored.
float x87_turned(float c, float u, float s, float v, float p, bool negate) {
  float result;
  std::uint16_t saved;
  if (negate) {
    asm volatile(
        "fnstcw %[saved]\n\t"
        "fldcw %[cw]\n\t"
        "flds %[c]\n\t"
        "fmuls %[u]\n\t"
        "flds %[s]\n\t"
        "fmuls %[v]\n\t"
        "fchs\n\t"
        "faddp\n\t"
        "fadds %[p]\n\t"
        "fstps %[result]\n\t"
        "fldcw %[saved]"
        : [result] "=m"(result), [saved] "=m"(saved)
        : [c] "m"(c), [u] "m"(u), [s] "m"(s), [v] "m"(v), [p] "m"(p), [cw] "m"(kToNearest)
        : "st", "st(1)", "st(2)");
  } else {
    asm volatile(
        "fnstcw %[saved]\n\t"
        "fldcw %[cw]\n\t"
        "flds %[c]\n\t"
        "fmuls %[u]\n\t"
        "flds %[s]\n\t"
        "fmuls %[v]\n\t"
        "faddp\n\t"
        "fadds %[p]\n\t"
        "fstps %[result]\n\t"
        "fldcw %[saved]"
        : [result] "=m"(result), [saved] "=m"(saved)
        : [c] "m"(c), [u] "m"(u), [s] "m"(s), [v] "m"(v), [p] "m"(p), [cw] "m"(kToNearest)
        : "st", "st(1)", "st(2)");
  }
  return result;
}

// (XMAX - XMIN) / (NX - 1): the integer decremented by the processor, then divided
// into the difference as a 4-byte integer operand.
float x87_cell_size(float xmin, float xmax, std::int32_t nx) {
  float result;
  std::uint16_t saved;
  std::int32_t steps = nx;
  asm volatile(
      "decl %[steps]\n\t"
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "flds %[xmax]\n\t"
      "fsubs %[xmin]\n\t"
      "fidivl %[steps]\n\t"
      "fstps %[result]\n\t"
      "fldcw %[saved]"
      : [result] "=m"(result), [saved] "=m"(saved), [steps] "+m"(steps)
      : [xmin] "m"(xmin), [xmax] "m"(xmax), [cw] "m"(kToNearest)
      : "st", "st(1)", "cc");
  return result;
}

// g + 0.5 (or g - 0.5 below zero) stored as an 8-byte integer with rounding toward
// zero; the processor stores its integer indefinite for what does not fit.
std::optional<std::int32_t> x87_nearest(float g) {
  const float half = g >= 0.0f ? 0.5f : -0.5f;
  std::int64_t node;
  std::uint16_t saved;
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "flds %[g]\n\t"
      "fadds %[half]\n\t"
      "fistpll %[node]\n\t"
      "fldcw %[saved]"
      : [node] "=m"(node), [saved] "=m"(saved)
      : [g] "m"(g), [half] "m"(half), [cw] "m"(kTowardZero)
      : "st", "st(1)");
  if (node < std::numeric_limits<std::int32_t>::min() ||
      node > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(node);
}

#else

constexpr bool kHaveX87 = false;
float x87_product(float, float) { return 0; }
float x87_difference_over(float, float, float) { return 0; }
float x87_turned(float, float, float, float, float, bool) { return 0; }
float x87_cell_size(float, float, std::int32_t) { return 0; }
std::optional<std::int32_t> x87_nearest(float) { return std::nullopt; }

#endif

// The scale band from its bit patterns, not from the constants under test.
bool outside_scale_band(float f) {
  return f < std::bit_cast<float>(0x3F7D70A4U) || f > std::bit_cast<float>(0x3F8147AEU);
}

MeasurementPoint x87_transformed(const TransformationCase& t) {
  float x = t.x;
  float y = t.y;
  if (outside_scale_band(t.f)) {
    x = x87_product(t.f, x);
    y = x87_product(t.f, y);
  }
  const float dx = x87_difference_over(x, t.x0, 1.0f);
  const float dy = x87_difference_over(y, t.y0, 1.0f);
  return {x87_turned(t.c, dx, t.s, dy, t.x0, false), x87_turned(t.c, dy, t.s, dx, t.y0, true),
          0};
}

TEST(X87CrossCheck, InstructionSequencesAgreeOnHandPickedCases) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  EXPECT_EQ(x87_product(3.0f, 0.5f), 1.5f);
  EXPECT_EQ(x87_difference_over(7.0f, 2.0f, 2.0f), 2.5f);
  EXPECT_EQ(x87_turned(2.0f, 3.0f, 1.0f, 4.0f, 1.0f, false), 11.0f);
  EXPECT_EQ(x87_turned(2.0f, 3.0f, 1.0f, 4.0f, 1.0f, true), 3.0f);
  EXPECT_EQ(x87_cell_size(0.0f, 10.0f, 3), 5.0f);
  EXPECT_EQ(x87_cell_size(0.0f, 2147483648.0f, std::numeric_limits<std::int32_t>::min()),
            static_cast<float>(2147483648.0L / 2147483647.0L));
  EXPECT_EQ(x87_nearest(-0.5f), -1);
  EXPECT_EQ(x87_nearest(std::nextafter(0.5f, 0.0f)), 0);
  EXPECT_EQ(x87_nearest(2147483648.0f), std::nullopt);
  EXPECT_EQ(x87_nearest(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
}

TEST(X87CrossCheck, TransformationAgreesBitForBit) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  std::size_t agreed = 0;
  std::size_t at_band_edge = 0;
  int shown = 0;
  for (const TransformationCase& t : testing::transformation_cases(kCases, 0x58383754)) {
    const float low = kScaleBandLow;
    const float high = kScaleBandHigh;
    if (std::fabs(t.f - low) <= 2 * std::numeric_limits<float>::epsilon() ||
        std::fabs(t.f - high) <= 2 * std::numeric_limits<float>::epsilon()) {
      ++at_band_edge;
    }
    DomainDescription domain;
    domain.rotation_cosine = t.c;
    domain.rotation_sine = t.s;
    domain.scale_factor = t.f;
    domain.pivot_x = t.x0;
    domain.pivot_y = t.y0;
    MeasurementPointTable table;
    table.points.push_back({t.x, t.y, 0});
    transform_points(table, domain);
    const MeasurementPoint expected = x87_transformed(t);
    const MeasurementPoint& actual = table.points.front();
    if (bits(actual.x) == bits(expected.x) && bits(actual.y) == bits(expected.y)) {
      ++agreed;
    } else if (shown++ < 10) {
      ADD_FAILURE() << "C " << hex(t.c) << " S " << hex(t.s) << " F " << hex(t.f) << " X0 "
                    << hex(t.x0) << " Y0 " << hex(t.y0) << " point " << hex(t.x) << ' '
                    << hex(t.y) << ": " << hex(actual.x) << ' ' << hex(actual.y)
                    << ", the x87 gives " << hex(expected.x) << ' ' << hex(expected.y);
    }
  }
  std::cout << "[ x87      ] transformations: " << agreed << " of " << kCases << " agree, "
            << at_band_edge << " with F at an edge of the scale band\n";
  EXPECT_EQ(agreed, kCases);
  EXPECT_GT(at_band_edge, kCases / 20);
}

TEST(X87CrossCheck, GridArithmeticAgreesBitForBit) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  std::size_t agreed = 0;
  std::size_t at_half = 0;
  std::size_t inside = 0;
  int shown = 0;
  for (const GridCase& g : testing::grid_cases(kCases, 0x58383747)) {
    GridDescription grid;
    grid.nx = g.nx;
    grid.ny = g.ny;
    grid.xmin = g.xmin;
    grid.xmax = g.xmax;
    grid.ymin = g.ymin;
    grid.dx = cell_size(g.xmin, g.xmax, g.nx);
    const GridCoordinates at = grid_coordinates({g.x, g.y, 0}, grid);
    const std::optional<std::int32_t> i = nearest_node(at.gx);
    const std::optional<std::int32_t> j = nearest_node(at.gy);
    if (inside_frame(at, grid)) ++inside;

    const float dx = x87_cell_size(g.xmin, g.xmax, g.nx);
    const float gx = x87_difference_over(g.x, g.xmin, dx);
    const float gy = x87_difference_over(g.y, g.ymin, dx);
    const std::optional<std::int32_t> expected_i = x87_nearest(gx);
    const std::optional<std::int32_t> expected_j = x87_nearest(gy);
    if (std::fabs(gx - std::trunc(gx)) == 0.5f || std::fabs(gy - std::trunc(gy)) == 0.5f) {
      ++at_half;
    }
    if (bits(grid.dx) == bits(dx) && bits(at.gx) == bits(gx) && bits(at.gy) == bits(gy) &&
        i == expected_i && j == expected_j) {
      ++agreed;
    } else if (shown++ < 10) {
      ADD_FAILURE() << "XMIN " << hex(g.xmin) << " XMAX " << hex(g.xmax) << " YMIN "
                    << hex(g.ymin) << " NX " << g.nx << " NY " << g.ny << " point "
                    << hex(g.x) << ' ' << hex(g.y) << ": DX " << hex(grid.dx) << " gx "
                    << hex(at.gx) << " gy " << hex(at.gy) << ", the x87 gives DX " << hex(dx)
                    << " gx " << hex(gx) << " gy " << hex(gy);
    }
  }
  std::cout << "[ x87      ] grid cases: " << agreed << " of " << kCases << " agree, "
            << at_half << " with a grid coordinate at a half, " << inside << " inside\n";
  EXPECT_EQ(agreed, kCases);
  EXPECT_GT(at_half, kCases / 20);
}

}  // namespace
}  // namespace korvanel
