// The two extended-precision arithmetics against each other where both exist (x86-64
// with MPFR): the x87 itself and MPFR carrying out its rules, operation by operation
// on 4-byte operands of every kind, and over the generated transformation and grid
// cases of the Fortran and x87 differential tests. Where only MPFR exists, hand-picked
// results of the x87 stand in (the Fortran differential tests cover the rest).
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
#include "import/x87_real.h"
#include "tests/import/oracle/generated_cases.h"
#ifdef KORVANEL_TEST_MPFR_REAL
#include "import/mpfr_real.h"
#endif

namespace korvanel {
namespace {

using testing::CaseRandom;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
// Used by the MPFR cases, which a build without MPFR (the Windows one) leaves out.
[[maybe_unused]] float real(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

[[maybe_unused]] std::string hex(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits(value));
  return text;
}

#ifdef KORVANEL_TEST_MPFR_REAL

// x87 results, each worked out from the rules by hand: a double rounding (to 64 bits,
// then to 24) that a direct rounding to a 4-byte real would not make, denormals of
// both formats, overflow at the store only, and the default NaN.
TEST(MpfrReal, GivesTheX87sResultsOnHandPickedCases) {
  const float one_plus_ulp = std::nextafter(1.0f, 2.0f);  // 1 + 2^-23
  struct OperationCase {
    const char* what;
    float result;
    std::uint32_t expected;
  };
  const OperationCase cases[] = {
      // (1 + 2^-23) * (1 + 2^-23) = 1 + 2^-22 + 2^-46, exact in 64 bits: stored 1 + 2^-22.
      {"product", (MpfrReal(one_plus_ulp) * MpfrReal(one_plus_ulp)).stored(), 0x3F800002U},
      // 1 + 2^-24 + 2^-70 becomes 1 + 2^-24 in 64 bits, which the store meets as a tie
      // and rounds to even, 1.0; one rounding of the exact sum would give 1 + 2^-23.
      {"double rounding",
       ((MpfrReal(1.0f) + MpfrReal(0x1p-24f)) + MpfrReal(0x1p-70f)).stored(), 0x3F800000U},
      {"one third", (MpfrReal(1.0f) / MpfrReal(3.0f)).stored(), 0x3EAAAAABU},
      {"float denormal", (MpfrReal(0x1p-126f) / MpfrReal(4.0f)).stored(), 0x00200000U},
      {"below the float denormals", (MpfrReal(0x1p-149f) / MpfrReal(2.0f)).stored(), 0x00000000U},
      {"just above half the smallest",
       (MpfrReal(0x1p-149f) * MpfrReal(std::nextafter(0.5f, 1.0f))).stored(), 0x00000001U},
      {"no overflow before the store",
       ((MpfrReal(0x1p127f) * MpfrReal(0x1p127f)) / MpfrReal(0x1p127f)).stored(), 0x7F000000U},
      {"overflow at the store", (MpfrReal(0x1p127f) * MpfrReal(2.0f)).stored(), 0x7F800000U},
      {"division by zero", (MpfrReal(-3.0f) / MpfrReal(0.0f)).stored(), 0xFF800000U},
      {"signed zero", (MpfrReal(-0.0f) * MpfrReal(5.0f)).stored(), 0x80000000U},
      {"exact cancellation", (MpfrReal(2.5f) - MpfrReal(2.5f)).stored(), 0x00000000U},
      {"0/0", (MpfrReal(0.0f) / MpfrReal(0.0f)).stored(), 0xFFC00000U},
      {"Inf - Inf",
       (MpfrReal(real(0x7F800000U)) - MpfrReal(real(0x7F800000U))).stored(), 0xFFC00000U},
      {"NaN carried on",
       ((MpfrReal(0.0f) / MpfrReal(0.0f)) * MpfrReal(2.0f) + MpfrReal(1.0f)).stored(),
       0xFFC00000U},
      {"the integer -2^31", (MpfrReal(std::numeric_limits<std::int32_t>::min())).stored(),
       0xCF000000U},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(c.result), c.expected) << c.what << ": " << hex(c.result);
  }
  EXPECT_EQ((MpfrReal(2.5f) + MpfrReal(0.5f)).truncated().whole_number(), 3);
  EXPECT_EQ((MpfrReal(-2.5f) - MpfrReal(0.5f)).truncated().whole_number(), -3);
  EXPECT_EQ((MpfrReal(std::nextafter(0.5f, 0.0f)) + MpfrReal(0.5f)).truncated().whole_number(), 0);
  EXPECT_TRUE(MpfrReal(1.0f) < MpfrReal(std::nextafter(1.0f, 2.0f)));
  EXPECT_FALSE(MpfrReal(0.0f) / MpfrReal(0.0f) > MpfrReal(0.0f));
}

#endif

#if defined(KORVANEL_TEST_MPFR_REAL) && defined(KORVANEL_HAVE_X87_REAL)

constexpr int kShown = 10;

// 4-byte operands of every kind: a quarter small multiples of 1/8 (exact sums and
// differences, exact cancellations), the rest any bit pattern but a NaN (infinities,
// denormals, the largest magnitudes); the import reads no NaN.
float operand(CaseRandom& random) {
  if (random.one_in(4)) return static_cast<float>(random.between(-64, 64)) / 8.0f;
  for (;;) {
    const float value = real(random.bits32());
    if (!std::isnan(value)) return value;
  }
}

template <typename Real>
float expression_in(float x, float y, float z) {
  return ((Real(x) - Real(y)) * Real(z) / Real(y) + Real(x)).stored();
}

TEST(ExtendedRealCrossCheck, OperationsAgreeBitForBitWithTheX87) {
  CaseRandom random(0x4D504652);
  constexpr std::size_t kCases = 400000;
  std::size_t agreed = 0;
  int shown = 0;
  for (std::size_t k = 0; k < kCases; ++k) {
    const float x = operand(random);
    const float y = operand(random);
    const float z = operand(random);
    const float results[][2] = {
        {(X87Real(x) + X87Real(y)).stored(), (MpfrReal(x) + MpfrReal(y)).stored()},
        {(X87Real(x) - X87Real(y)).stored(), (MpfrReal(x) - MpfrReal(y)).stored()},
        {(X87Real(x) * X87Real(y)).stored(), (MpfrReal(x) * MpfrReal(y)).stored()},
        {(X87Real(x) / X87Real(y)).stored(), (MpfrReal(x) / MpfrReal(y)).stored()},
        {expression_in<X87Real>(x, y, z), expression_in<MpfrReal>(x, y, z)},
    };
    bool same = true;
    for (const auto& pair : results) same = same && bits(pair[0]) == bits(pair[1]);
    if (same) {
      ++agreed;
    } else if (shown++ < kShown) {
      ADD_FAILURE() << "x " << hex(x) << " y " << hex(y) << " z " << hex(z)
                    << ": + - * / and (x - y) * z / y + x give, x87 against MPFR: "
                    << hex(results[0][0]) << '/' << hex(results[0][1]) << ' '
                    << hex(results[1][0]) << '/' << hex(results[1][1]) << ' '
                    << hex(results[2][0]) << '/' << hex(results[2][1]) << ' '
                    << hex(results[3][0]) << '/' << hex(results[3][1]) << ' '
                    << hex(results[4][0]) << '/' << hex(results[4][1]);
    }
  }
  std::cout << "[ x87/MPFR ] operations: " << agreed << " of " << kCases << " agree\n";
  EXPECT_EQ(agreed, kCases);
}

// The seeds and counts of the Fortran (tests/import/oracle/write_oracle_cases.cpp) and
// x87 (x87_crosscheck_test.cpp) differential tests, so that the same cases are met.
struct CaseSet {
  std::size_t count;
  std::uint64_t seed;
};
constexpr CaseSet kTransformationSets[] = {{50000, 0x5452414E}, {150000, 0x58383754}};
constexpr CaseSet kGridSets[] = {{50000, 0x47524944}, {150000, 0x58383747}};

TEST(ExtendedRealCrossCheck, TransformationAgreesOverTheGeneratedCases) {
  std::size_t total = 0;
  std::size_t agreed = 0;
  int shown = 0;
  for (const CaseSet& set : kTransformationSets) {
    for (const auto& t : testing::transformation_cases(set.count, set.seed)) {
      DomainDescription domain;
      domain.rotation_cosine = t.c;
      domain.rotation_sine = t.s;
      domain.scale_factor = t.f;
      domain.pivot_x = t.x0;
      domain.pivot_y = t.y0;
      MeasurementPointTable x87;
      x87.points.push_back({t.x, t.y, 0});
      MeasurementPointTable mpfr = x87;
      transform_points_in<X87Real>(x87, domain);
      transform_points_in<MpfrReal>(mpfr, domain);
      ++total;
      const MeasurementPoint& a = x87.points.front();
      const MeasurementPoint& b = mpfr.points.front();
      if (bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y)) {
        ++agreed;
      } else if (shown++ < kShown) {
        ADD_FAILURE() << "C " << hex(t.c) << " S " << hex(t.s) << " F " << hex(t.f) << " X0 "
                      << hex(t.x0) << " Y0 " << hex(t.y0) << " point " << hex(t.x) << ' '
                      << hex(t.y) << ": x87 " << hex(a.x) << ' ' << hex(a.y) << ", MPFR "
                      << hex(b.x) << ' ' << hex(b.y);
      }
    }
  }
  std::cout << "[ x87/MPFR ] transformations: " << agreed << " of " << total << " agree\n";
  EXPECT_EQ(agreed, total);
}

TEST(ExtendedRealCrossCheck, GridArithmeticAgreesOverTheGeneratedCases) {
  std::size_t total = 0;
  std::size_t agreed = 0;
  int shown = 0;
  for (const CaseSet& set : kGridSets) {
    for (const auto& g : testing::grid_cases(set.count, set.seed)) {
      GridDescription grid;
      grid.nx = g.nx;
      grid.ny = g.ny;
      grid.xmin = g.xmin;
      grid.xmax = g.xmax;
      grid.ymin = g.ymin;
      const float dx_x87 = cell_size_in<X87Real>(g.xmin, g.xmax, g.nx);
      const float dx_mpfr = cell_size_in<MpfrReal>(g.xmin, g.xmax, g.nx);
      grid.dx = dx_x87;
      const GridCoordinates at_x87 = grid_coordinates_in<X87Real>({g.x, g.y, 0}, grid);
      const GridCoordinates at_mpfr = grid_coordinates_in<MpfrReal>({g.x, g.y, 0}, grid);
      ++total;
      const bool same =
          bits(dx_x87) == bits(dx_mpfr) && bits(at_x87.gx) == bits(at_mpfr.gx) &&
          bits(at_x87.gy) == bits(at_mpfr.gy) &&
          nearest_node_in<X87Real>(at_x87.gx) == nearest_node_in<MpfrReal>(at_x87.gx) &&
          nearest_node_in<X87Real>(at_x87.gy) == nearest_node_in<MpfrReal>(at_x87.gy) &&
          inside_frame_in<X87Real>(at_x87, grid) == inside_frame_in<MpfrReal>(at_x87, grid);
      if (same) {
        ++agreed;
      } else if (shown++ < kShown) {
        ADD_FAILURE() << "XMIN " << hex(g.xmin) << " XMAX " << hex(g.xmax) << " YMIN "
                      << hex(g.ymin) << " NX " << g.nx << " NY " << g.ny << " point "
                      << hex(g.x) << ' ' << hex(g.y) << ": x87 DX " << hex(dx_x87) << " gx "
                      << hex(at_x87.gx) << " gy " << hex(at_x87.gy) << ", MPFR DX "
                      << hex(dx_mpfr) << " gx " << hex(at_mpfr.gx) << " gy " << hex(at_mpfr.gy);
      }
    }
  }
  std::cout << "[ x87/MPFR ] grid cases: " << agreed << " of " << total << " agree\n";
  EXPECT_EQ(agreed, total);
}

// The frame test's edges: every 4-byte real within a few steps of each half and each
// whole number from -3 to 3, near 2^23 and 2^24 where halves stop existing, near
// +-2^31 where the nodes leave the 4-byte integers, and the denormals.
TEST(ExtendedRealCrossCheck, NearestNodeAgreesAtEveryEdge) {
  std::size_t total = 0;
  std::size_t agreed = 0;
  int shown = 0;
  auto check = [&](float g) {
    ++total;
    const std::optional<std::int32_t> a = nearest_node_in<X87Real>(g);
    const std::optional<std::int32_t> b = nearest_node_in<MpfrReal>(g);
    if (a == b) {
      ++agreed;
    } else if (shown++ < kShown) {
      ADD_FAILURE() << hex(g) << ": x87 " << (a ? std::to_string(*a) : "none") << ", MPFR "
                    << (b ? std::to_string(*b) : "none");
    }
  };
  std::vector<float> centres;
  for (int k = -6; k <= 6; ++k) centres.push_back(static_cast<float>(k) / 2.0f);
  for (float edge : {0x1p23f, 0x1p24f, 0x1p31f, 0x1p-149f, 0x1p-126f}) {
    centres.push_back(edge);
    centres.push_back(-edge);
  }
  for (float centre : centres) {
    for (int k = -2000; k <= 2000; ++k) {
      const float towards = k < 0 ? -std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::infinity();
      check(testing::toward(centre, towards, std::abs(k)));
    }
  }
  std::cout << "[ x87/MPFR ] nearest nodes: " << agreed << " of " << total << " agree\n";
  EXPECT_EQ(agreed, total);
}

#else

TEST(ExtendedRealCrossCheck, NeedsBothTheX87AndMpfr) {
  GTEST_SKIP() << "the x87 and MPFR are not both available in this build";
}

#endif

}  // namespace
}  // namespace korvanel
