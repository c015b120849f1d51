#include "import/grid_geometry.h"

#include <cmath>
#include <limits>

namespace korvanel {
namespace {

using Extended = long double;

// A division by zero follows IEEE arithmetic (as the x87 does with its exceptions
// masked): a cell size from NX = 1 is +Inf, -Inf or NaN, and so is a grid coordinate
// divided by a cell size of 0. Such coordinates have no nearest node and lie outside.
static_assert(std::numeric_limits<Extended>::is_iec559);
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the measurement import needs the x87 extended format");

Extended widened(float value) { return static_cast<Extended>(value); }

}  // namespace

float cell_size(float xmin, float xmax, std::int32_t nx) {
  // NX - 1 as a 4-byte integer: it wraps from the most negative NX to the largest.
  const auto steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(nx) - 1U);
  return static_cast<float>((widened(xmax) - widened(xmin)) / static_cast<Extended>(steps));
}

GridCoordinates grid_coordinates(const MeasurementPoint& point, const GridDescription& grid) {
  const Extended dx = widened(grid.dx);
  return {static_cast<float>((widened(point.x) - widened(grid.xmin)) / dx),
          static_cast<float>((widened(point.y) - widened(grid.ymin)) / dx)};
}

std::optional<std::int32_t> nearest_node(float grid_coordinate) {
  if (!std::isfinite(grid_coordinate)) return std::nullopt;
  // Halves away from zero. In extended precision g +- 0.5 is exact for every g below
  // 2^31 in magnitude whose lowest bit is no finer than 2^-33; any other such g is
  // below 2^-9 in magnitude, where the sum truncates to 0 whether rounded or not.
  const Extended g = widened(grid_coordinate);
  const Extended node = std::trunc(grid_coordinate >= 0 ? g + 0.5L : g - 0.5L);
  if (node < static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) ||
      node > static_cast<Extended>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(node);
}

bool inside_frame(const GridCoordinates& coordinates, const GridDescription& grid) {
  const std::optional<std::int32_t> i = nearest_node(coordinates.gx);
  const std::optional<std::int32_t> j = nearest_node(coordinates.gy);
  return i && j && *i >= 1 && *i <= grid.nx && *j >= 1 && *j <= grid.ny;
}

}  // namespace korvanel
