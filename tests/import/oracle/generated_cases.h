// Generated inputs for the differential tests of the measurement import's arithmetic:
// transformation and grid cases that crowd the scale band and the halves of the frame
// test, and number fields and 4-byte reals for the reader and the exponent edit.
// Deterministic: the same seed gives the same cases on every machine.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace korvanel::testing {

class CaseRandom {
 public:
  explicit CaseRandom(std::uint64_t seed) : state_(seed) {}

  // splitmix64
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint32_t bits32() { return static_cast<std::uint32_t>(next() >> 32); }
  // 0 .. bound - 1
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low + 1)));
  }
  bool one_in(std::uint64_t n) { return below(n) == 0; }
  double uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
  }
  // A finite 4-byte real with a binary exponent between the two bounds, either sign;
  // -127 stands for the subnormals. Bounds from -127 to 127.
  float with_exponent(int low, int high) {
    const auto biased = static_cast<std::uint32_t>(between(low + 127, high + 127));
    return std::bit_cast<float>((bits32() & 0x807FFFFFU) | (biased << 23));
  }
  template <typename T>
  const T& pick(const std::vector<T>& choices) {
    return choices[below(choices.size())];
  }

 private:
  std::uint64_t state_;
};

inline float toward(float value, float direction, int steps = 1) {
  for (int k = 0; k < steps; ++k) value = std::nextafter(value, direction);
  return value;
}

// --- Coordinate transformation -------------------------------------------------------

struct TransformationCase {
  float c, s, f, x0, y0, x, y;
};

inline float scale_factor_case(CaseRandom& random) {
  static const std::vector<float> band_edges = {
      0.99f, 1.01f, toward(0.99f, 0.0f), toward(1.01f, 2.0f), toward(0.99f, 2.0f),
      toward(1.01f, 0.0f), toward(0.99f, 0.0f, 2), toward(1.01f, 2.0f, 2), 1.0f,
      0.0f, -0.0f, -1.0f, -0.99f, -1.01f, 2.0f, 0.5f};
  switch (random.below(6)) {
    case 0:
    case 1: return random.pick(band_edges);
    case 2: return static_cast<float>(random.uniform(0.98, 1.02));
    case 3: return static_cast<float>(random.uniform(-3.0, 3.0));
    case 4: return random.with_exponent(-10, 10);
    default: return static_cast<float>(random.uniform(0.5, 1.5));
  }
}

inline float coordinate_case(CaseRandom& random) {
  switch (random.below(8)) {
    case 0: return 0.0f;
    case 1: return static_cast<float>(random.between(-1000, 1000));
    case 2: return static_cast<float>(random.uniform(-1000.0, 1000.0));
    case 3: return static_cast<float>(random.uniform(-1.0e7, 1.0e7));
    case 4: return random.with_exponent(-30, 30);
    case 5: return random.with_exponent(-126, 60);
    case 6: return static_cast<float>(random.uniform(4.0e5, 6.0e5));  // map coordinates
    default: return static_cast<float>(random.uniform(-10.0, 10.0));
  }
}

inline TransformationCase transformation_case(CaseRandom& random) {
  TransformationCase t{};
  switch (random.below(6)) {
    case 0: t.c = 1.0f; t.s = 0.0f; break;
    case 1: {
      static const std::vector<std::pair<float, float>> quarter_turns = {
          {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, -0.0f}};
      const auto& turn = random.pick(quarter_turns);
      t.c = turn.first;
      t.s = turn.second;
      break;
    }
    case 2:
      t.c = static_cast<float>(random.uniform(-2.0, 2.0));
      t.s = static_cast<float>(random.uniform(-2.0, 2.0));
      break;
    case 3:
      t.c = random.with_exponent(-20, 20);
      t.s = random.with_exponent(-20, 20);
      break;
    default: {
      const double angle = random.uniform(-3.2, 3.2);
      t.c = static_cast<float>(std::cos(angle));
      t.s = static_cast<float>(std::sin(angle));
    }
  }
  t.f = scale_factor_case(random);
  t.x0 = coordinate_case(random);
  t.y0 = coordinate_case(random);
  t.x = coordinate_case(random);
  t.y = coordinate_case(random);
  if (random.one_in(10)) t.x = t.x0;
  if (random.one_in(10)) t.y = t.y0;
  if (random.one_in(20)) {
    // Close to the pivot, where dx and dy cancel.
    t.x = toward(t.x0, 1.0e30f, static_cast<int>(random.between(1, 3)));
    t.y = toward(t.y0, -1.0e30f, static_cast<int>(random.between(1, 3)));
  }
  return t;
}

inline std::vector<TransformationCase> transformation_cases(std::size_t count,
                                                            std::uint64_t seed) {
  CaseRandom random(seed);
  std::vector<TransformationCase> cases;
  for (std::size_t k = 0; k < count; ++k) cases.push_back(transformation_case(random));
  return cases;
}

// --- Grid geometry -------------------------------------------------------------------

struct GridCase {
  float xmin, xmax, ymin, x, y;
  std::int32_t nx, ny;
};

inline std::int32_t node_count_case(CaseRandom& random) {
  static const std::vector<std::int32_t> odd_counts = {
      1, 0, -1, -2, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min() + 1,
      1 << 24, (1 << 24) + 1, 1 << 30};
  switch (random.below(12)) {
    case 0: return random.pick(odd_counts);
    case 1: return static_cast<std::int32_t>(random.between(2, 10));
    case 2: return static_cast<std::int32_t>(random.between(-50, 1));
    case 3: return static_cast<std::int32_t>(random.between(2, 1 << 20));
    default: return static_cast<std::int32_t>(random.between(2, 400));
  }
}

// A coordinate aimed at grid coordinate `target` in steps of `step` from `origin`.
inline float aimed(float origin, long double target, float step) {
  return static_cast<float>(static_cast<long double>(origin) + target * step);
}

// A grid coordinate at a half, a whole number or just beside one, near 0 or near
// the node count, where the frame test decides.
inline long double target_case(CaseRandom& random, std::int32_t nodes) {
  const std::int64_t near_end = random.one_in(2) ? std::int64_t{0} : std::int64_t{nodes};
  const std::int64_t k = near_end + random.between(-3, 3);
  const auto half = static_cast<float>(static_cast<double>(k) + 0.5);
  switch (random.below(7)) {
    case 0: return half;
    case 1: return toward(half, -1.0e30f, static_cast<int>(random.between(1, 2)));
    case 2: return toward(half, 1.0e30f, static_cast<int>(random.between(1, 2)));
    case 3: return static_cast<long double>(k);
    case 4: return static_cast<long double>(k) + 0.49L;
    case 5: return random.uniform(-5.0, static_cast<double>(nodes) + 5.0);
    default: return random.with_exponent(-40, 40);
  }
}

inline GridCase grid_case(CaseRandom& random) {
  GridCase g{};
  g.nx = node_count_case(random);
  g.ny = random.one_in(3) ? g.nx : node_count_case(random);
  const std::int64_t steps = static_cast<std::int64_t>(g.nx) - 1;
  float step = 1.0f;
  switch (random.below(5)) {
    case 0: {
      // Whole numbers and a power of two as the step: the arithmetic is exact and the
      // halves are met exactly.
      g.xmin = static_cast<float>(random.between(-1000, 1000));
      step = std::ldexp(1.0f, static_cast<int>(random.between(-4, 6)));
      g.xmax = static_cast<float>(static_cast<long double>(g.xmin) + steps * step);
      g.ymin = static_cast<float>(random.between(-1000, 1000));
      break;
    }
    case 1:
      g.xmin = coordinate_case(random);
      g.xmax = random.one_in(4) ? g.xmin : coordinate_case(random);  // DX = 0
      g.ymin = coordinate_case(random);
      break;
    default:
      g.xmin = static_cast<float>(random.uniform(-1.0e5, 1.0e5));
      g.xmax = static_cast<float>(static_cast<long double>(g.xmin) +
                                  static_cast<long double>(random.uniform(1.0, 1.0e4)));
      g.ymin = static_cast<float>(random.uniform(-1.0e5, 1.0e5));
  }
  if (steps != 0) {
    step = static_cast<float>((static_cast<long double>(g.xmax) - g.xmin) / steps);
  }
  g.x = random.one_in(10) ? coordinate_case(random) : aimed(g.xmin, target_case(random, g.nx), step);
  g.y = random.one_in(10) ? coordinate_case(random) : aimed(g.ymin, target_case(random, g.ny), step);
  return g;
}

inline std::vector<GridCase> grid_cases(std::size_t count, std::uint64_t seed) {
  CaseRandom random(seed);
  std::vector<GridCase> cases;
  for (std::size_t k = 0; k < count; ++k) cases.push_back(grid_case(random));
  return cases;
}

}  // namespace korvanel::testing
