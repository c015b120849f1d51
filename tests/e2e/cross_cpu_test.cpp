// The import on two processors: generated route 2 runs, each with its own
// transformation, grid and 100 measured points crowding the frame and the halves,
// run by this build's driver and by a cross build's driver under its emulator
// (tests/e2e/CMakeLists.txt), give the same TRACON.AUX, console output and exit
// status, byte for byte. Skipped unless a cross build is configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/e2e/driver_fixture.h"
#include "tests/import/oracle/generated_cases.h"

#ifndef NATIVE_KORVANEL_BINARY
#define NATIVE_KORVANEL_BINARY ""
#endif

namespace e2e {
namespace {

#ifdef KORVANEL_E2E_CROSS_BUILD

using korvanel::testing::CaseRandom;

// Ten shards (ctest runs them side by side) of 100 runs of 100 points: 100,000 points.
constexpr int kShards = 10;
constexpr int kRunsPerShard = 100;
constexpr int kPointsPerRun = 100;

std::string real_text(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));  // exact for a float
  return text;
}

std::int32_t node_count(CaseRandom& random) {
  switch (random.below(10)) {
    case 0: return static_cast<std::int32_t>(random.between(-2, 1));  // no cell size, no frame
    case 1: return static_cast<std::int32_t>(random.between(100, 300));
    default: return static_cast<std::int32_t>(random.between(2, 40));
  }
}

struct GeneratedRun {
  std::string domain;  // DOMAIN.AUX
  std::string grid;    // IZVOR.AUX
  std::string points;  // POINTS.DAT
  // A tie run whose points at the tie one rounding of the exact value would put on
  // the other side of the half than the x87 does.
  bool tie_decides = false;
};

GeneratedRun generated_run(std::uint64_t index) {
  CaseRandom random(0x43505553ULL * 1000003ULL + index);
  // Half the runs turn and scale at random; the other half keep the measured points
  // where they were aimed, at the halves and the frame's edges.
  korvanel::testing::TransformationCase t = korvanel::testing::transformation_case(random);
  const bool aimed = random.one_in(2);
  if (aimed) {
    static const std::vector<float> in_band = {1.0f, 0.99f, 1.01f, 1.0f};
    t.c = 1.0f;
    t.s = 0.0f;
    t.f = random.pick(in_band);
    t.x0 = 0.0f;
    t.y0 = 0.0f;
  }

  // A quarter of the runs set a tie that only the x87's rounding to 64 bits makes, on
  // a grid of cell size 1 from (0, 0): the rotation's sine is half the step of the
  // 4-byte reals just below a half H at the frame's edge (0.5 or NX + 0.5) and the pivot
  // X0 is far below the 64-bit resolution there, so a point at the real just below H
  // (and y = 1) turns to exactly the midpoint plus X0. The x87 loses X0, and the store
  // takes H or the real below it as ties go to even; one rounding of the exact value
  // would follow X0's sign instead, which half the time puts the point on the other
  // side of the frame. A plain long double port of more than 64 bits fails here.
  const bool x87_tie = random.one_in(4);
  std::int32_t nx = node_count(random);
  std::int32_t ny = random.one_in(3) ? nx : node_count(random);
  float tie_below_half = 0.0f;
  if (x87_tie) {
    nx = static_cast<std::int32_t>(random.between(2, 40));
    ny = nx;
    const float half = random.one_in(2) ? 0.5f : static_cast<float>(nx) + 0.5f;
    tie_below_half = std::nextafter(half, 0.0f);
    const float half_step = (half - tie_below_half) / 2;
    t.c = 1.0f;
    t.s = half_step;
    t.f = 1.0f;
    t.x0 = (random.one_in(2) ? 1.0f : -1.0f) * std::ldexp(half_step, -45);
    t.y0 = 0.0f;
  }
  const std::int64_t steps = static_cast<std::int64_t>(nx) - 1;
  float xmin, xmax, ymin;
  switch (x87_tie ? 3 : random.below(3)) {
    case 3:  // cell size 1
      xmin = 0.0f;
      xmax = static_cast<float>(steps);
      ymin = 0.0f;
      break;
    case 0:  // whole numbers and a power of two as the step: the halves are met exactly
      xmin = static_cast<float>(random.between(-1000, 1000));
      xmax = static_cast<float>(static_cast<long double>(xmin) +
                                steps * std::ldexp(1.0L, static_cast<int>(random.between(-4, 6))));
      ymin = static_cast<float>(random.between(-1000, 1000));
      break;
    case 1:
      xmin = korvanel::testing::coordinate_case(random);
      xmax = random.one_in(4) ? xmin : korvanel::testing::coordinate_case(random);
      ymin = korvanel::testing::coordinate_case(random);
      break;
    default:
      xmin = static_cast<float>(random.uniform(-1.0e5, 1.0e5));
      xmax = static_cast<float>(static_cast<long double>(xmin) + random.uniform(1.0, 1.0e4));
      ymin = static_cast<float>(random.uniform(-1.0e5, 1.0e5));
  }
  const float step =
      steps == 0 ? 1.0f : static_cast<float>((static_cast<long double>(xmax) - xmin) / steps);

  GeneratedRun run;
  if (x87_tie) {
    const bool x87_takes_below = (std::bit_cast<std::uint32_t>(tie_below_half) & 1U) == 0;
    const bool exact_takes_below = t.x0 < 0.0f;
    run.tie_decides = x87_takes_below != exact_takes_below;
  }
  run.domain = "POINTS.DAT\r\n7 8 " + real_text(t.c) + " " + real_text(t.s) + " " +
               real_text(t.f) + "\r\n" + real_text(t.x0) + " 0. " + real_text(t.y0) + "\r\n";

  run.grid = std::to_string(nx) + " " + std::to_string(ny) + " 0 " + real_text(xmin) + " " +
             real_text(xmax) + " " + real_text(ymin) + "\r\n1\r\n";
  const std::int64_t lines_per_group = ny <= 0 ? 1 : (ny + 79) / 80;
  for (std::int32_t i = 1; i <= nx; ++i) {
    std::int64_t left = ny;
    for (std::int64_t line = 0; line < lines_per_group; ++line, left -= 80) {
      run.grid += std::string(static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, 80)), '1');
      run.grid += "\r\n";
    }
  }

  run.points = "generated measurements\r\n";
  static const std::vector<std::string> tags = {"S,", "S,", "B1,", "BW,"};
  static const std::vector<std::string> skipped = {"BC, reference mark", "SW,1,2,3", "notes"};
  const bool row_error = random.one_in(40);
  for (int k = 0; k < kPointsPerRun; ++k) {
    if (random.one_in(8)) run.points += random.pick(skipped) + "\r\n";
    float x, y;
    if (x87_tie && random.one_in(2)) {
      x = tie_below_half;
      y = 1.0f;
    } else if (aimed || x87_tie || random.one_in(3)) {
      // At a half or a whole number near the frame's edges, or anywhere inside it.
      auto target = [&](std::int32_t nodes) -> long double {
        if (random.one_in(2)) return korvanel::testing::target_case(random, nodes);
        return random.uniform(0.5, std::max(1.0, static_cast<double>(nodes) + 0.5));
      };
      x = korvanel::testing::aimed(xmin, target(nx), step);
      y = korvanel::testing::aimed(ymin, target(ny), step);
    } else {
      x = korvanel::testing::coordinate_case(random);
      y = korvanel::testing::coordinate_case(random);
    }
    if (!std::isfinite(x)) x = 0.0f;
    if (!std::isfinite(y)) y = 0.0f;
    const float concentration = random.one_in(2) ? static_cast<float>(random.between(0, 999)) / 8.0f
                                                 : random.with_exponent(-30, 30);
    const std::string separator = random.one_in(2) ? "," : " ";
    run.points += random.pick(tags) + real_text(x) + separator + real_text(y) + separator +
                  real_text(concentration) + "\r\n";
    if (row_error && k == kPointsPerRun / 2) run.points += "S,1.5,none,2\r\n";
  }
  return run;
}

std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Outcome {
  RunResult result;
  std::optional<std::string> tracon;
  std::vector<std::string> files;
};

Outcome run_route2(const fs::path& driver, const GeneratedRun& generated) {
  DriverRun run;
  run.put("domain.src", generated.domain);
  run.put("izvor.src", generated.grid);
  run.put("POINTS.DAT", generated.points);
  run.scenario(
      "LANTERMO.EXE * copy domain.src DOMAIN.AUX\n"
      "BARDIX.EXE * copy izvor.src IZVOR.AUX\n"
      "RAFTEL.EXE * copy TRACON.AUX tracon.kept\n");
  RunOptions options = run.options("2\n");
  options.program = driver;
  options.timeout = std::chrono::milliseconds(120000);
  Outcome outcome{e2e::run(options), std::nullopt, run.files()};
  if (run.has("tracon.kept")) outcome.tracon = run.contents("tracon.kept");
  return outcome;
}

class CrossCpuImport : public ::testing::TestWithParam<int> {};

TEST_P(CrossCpuImport, TheSameTraconAndConsoleOutputOnBothProcessors) {
  std::size_t agreed = 0;
  std::size_t points_inside = 0;
  std::size_t runs_with_tracon = 0;
  std::size_t deciding_ties = 0;
  int shown = 0;
  for (int k = 0; k < kRunsPerShard; ++k) {
    const std::uint64_t index = static_cast<std::uint64_t>(GetParam()) * kRunsPerShard + k;
    const GeneratedRun generated = generated_run(index);
    if (generated.tie_decides) ++deciding_ties;
    const Outcome native = run_route2(NATIVE_KORVANEL_BINARY, generated);
    const Outcome cross = run_route2(korvanel_binary(), generated);
    ASSERT_TRUE(native.result.exited()) << native.result;
    const bool same = native.result.exit_code == cross.result.exit_code &&
                      native.result.signal == cross.result.signal &&
                      native.result.out == cross.result.out && native.result.err == cross.result.err &&
                      native.tracon == cross.tracon && native.files == cross.files;
    if (same) ++agreed;
    if (native.tracon) {
      ++runs_with_tracon;
      points_inside += lines_in(*native.tracon);
    }
    if (!same && shown++ < 3) {
      ADD_FAILURE() << "run " << index << ":\nDOMAIN.AUX\n" << generated.domain << "IZVOR.AUX starts "
                    << generated.grid.substr(0, 60) << "\nnative: " << native.result
                    << "\nTRACON.AUX " << native.tracon.value_or("(none)") << "\ncross: " << cross.result
                    << "\nTRACON.AUX " << cross.tracon.value_or("(none)");
    }
  }
  std::cout << "[ cross    ] runs " << agreed << " of " << kRunsPerShard << " byte-identical; "
            << kRunsPerShard * kPointsPerRun << " points, " << points_inside << " inside, in "
            << runs_with_tracon << " TRACON.AUX files; " << deciding_ties
            << " runs with a tie that only the x87's rounding decides\n";
  EXPECT_EQ(agreed, static_cast<std::size_t>(kRunsPerShard));
  // Both endings are there: runs with points inside and runs with none.
  EXPECT_GT(runs_with_tracon, static_cast<std::size_t>(kRunsPerShard / 5));
  EXPECT_LT(runs_with_tracon, static_cast<std::size_t>(kRunsPerShard));
  EXPECT_GT(deciding_ties, 0U);
}

INSTANTIATE_TEST_SUITE_P(Shards, CrossCpuImport, ::testing::Range(0, kShards));

#else

TEST(CrossCpuImport, NeedsACrossBuild) {
  GTEST_SKIP() << "no cross build configured (KORVANEL_E2E_TARGET_BUILD)";
}

#endif

}  // namespace
}  // namespace e2e
