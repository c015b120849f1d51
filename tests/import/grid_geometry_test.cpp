#include "import/grid_geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace korvanel {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMostNegative = std::numeric_limits<std::int32_t>::min();

std::string described(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%08X)", static_cast<double>(value),
                std::bit_cast<std::uint32_t>(value));
  return text;
}

GridDescription grid(std::int32_t nx, std::int32_t ny) {
  GridDescription g;
  g.nx = nx;
  g.ny = ny;
  g.dx = 1;
  return g;
}

TEST(GridGeometry, CellSizeDividesTheExtentIntoNxMinusOneSteps) {
  struct SizeCase {
    float xmin, xmax;
    std::int32_t nx;
    float expected;
  };
  const SizeCase cases[] = {
      {0, 10, 3, 5},
      {0, 10, 2, 10},
      {-2.5f, 7.5f, 5, 2.5f},
      {0, 10, 0, -10},  // no node: a negative step, and no point can be inside
      {0, 10, -1, -5},
      // NX - 1 wraps as a 4-byte integer.
      {0, 2147483647.0f, kMostNegative, 1},
      // The difference 4194311.75 is not rounded before the division (to 4194312,
      // which would give 1398104).
      {-7.75f, 4194304, 4, 1398103.875f},
      // A single node divides by zero.
      {0, 10, 1, kInfinity},
      {10, 0, 1, -kInfinity},
  };
  for (const auto& c : cases) {
    const float dx = cell_size(c.xmin, c.xmax, c.nx);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(dx), std::bit_cast<std::uint32_t>(c.expected))
        << "XMIN " << c.xmin << ", XMAX " << c.xmax << ", NX " << c.nx << ": DX "
        << described(dx) << ", expected " << described(c.expected);
  }
  EXPECT_TRUE(std::isnan(cell_size(3, 3, 1)));
}

TEST(GridGeometry, GridCoordinatesAreInStepsOfDxFromTheOrigin) {
  GridDescription g;
  g.xmin = 100;
  g.ymin = -50;
  g.dx = 5;
  const GridCoordinates at = grid_coordinates({162.5f, -50, 0}, g);
  EXPECT_EQ(at.gx, 12.5f);
  EXPECT_EQ(at.gy, 0.0f);

  // A cell size of 0 leaves no finite coordinate.
  g.dx = 0;
  const GridCoordinates nowhere = grid_coordinates({101, -50, 0}, g);
  EXPECT_EQ(nowhere.gx, kInfinity);
  EXPECT_TRUE(std::isnan(nowhere.gy));
}

TEST(GridGeometry, NearestNodeRoundsHalvesAwayFromZero) {
  struct NodeCase {
    float g;
    std::optional<std::int32_t> expected;
  };
  const NodeCase cases[] = {
      {0, 0},
      {0.5f, 1},
      {std::nextafter(0.5f, 0.0f), 0},  // 0.49999997: a 4-byte sum would give 1
      {1.5f, 2},
      {2.5f, 3},
      {-0.4f, 0},
      {-0.5f, -1},
      {-2.5f, -3},
      {8388609.0f, 8388609},  // a 4-byte sum would give 8388610
      {std::numeric_limits<float>::denorm_min(), 0},
      {-std::numeric_limits<float>::denorm_min(), 0},
      {2147483520.0f, 2147483520},  // the largest 4-byte real below 2^31
      {2147483648.0f, std::nullopt},
      {-2147483648.0f, kMostNegative},
      {-2147483904.0f, std::nullopt},
      {1.0e30f, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
      {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_node(c.g), c.expected) << described(c.g);
  }
}

TEST(GridGeometry, FrameHoldsTheNodesOneToNxAndOneToNy) {
  struct FrameCase {
    std::int32_t nx, ny;
    float gx, gy;
    bool inside;
  };
  const float below_half = std::nextafter(0.5f, 0.0f);
  const FrameCase cases[] = {
      {5, 5, 0, 0, false},  // the grid origin is node (0, 0)
      {5, 5, 0.5f, 1, true},
      {5, 5, below_half, 1, false},
      {5, 5, 1, below_half, false},
      {5, 5, 4, 4, true},        // NX - 1: a point at XMAX
      {5, 5, 5.49f, 5.49f, true},
      {5, 5, 5.5f, 1, false},
      {5, 5, 1, 5.5f, false},
      {5, 5, -0.5f, 1, false},
      {5, 5, -0.4f, 1, false},
      {10, 5, 3, 7, false},
      {10, 5, 3, 5, true},
      {5, 10, 3, 7, true},
      {5, 10, 6, 7, false},
      {0, 5, 0.5f, 1, false},
      {-3, 5, 1, 1, false},
      {5, 0, 1, 1, false},
      {5, 5, std::numeric_limits<float>::quiet_NaN(), 1, false},
      {kMostNegative, 5, 1, 1, false},
      {std::numeric_limits<std::int32_t>::max(), 5, 3.0e9f, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inside_frame({c.gx, c.gy}, grid(c.nx, c.ny)), c.inside)
        << "NX " << c.nx << ", NY " << c.ny << ", gx " << described(c.gx) << ", gy "
        << described(c.gy);
  }
}

// NX = 3, XMIN = 0, XMAX = 10: DX = 5, and a point at XMAX lies on node NX - 1.
TEST(GridGeometry, APointAtTheXEndLiesInside) {
  GridDescription g;
  g.nx = 3;
  g.ny = 3;
  g.xmin = 0;
  g.xmax = 10;
  g.ymin = 0;
  g.dx = cell_size(g.xmin, g.xmax, g.nx);
  ASSERT_EQ(g.dx, 5.0f);
  const GridCoordinates at = grid_coordinates({10, 5, 0}, g);
  EXPECT_EQ(nearest_node(at.gx), 2);
  EXPECT_TRUE(inside_frame(at, g));
}

}  // namespace
}  // namespace korvanel
