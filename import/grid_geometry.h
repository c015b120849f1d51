// Grid arithmetic of the tracer point selection: the cell size, a point's grid
// coordinates and its nearest node, and the frame test.
//
// A division by zero follows IEEE arithmetic (as the x87 does with its exceptions
// masked): a cell size from NX = 1 is +Inf, -Inf or NaN, and so is a grid coordinate
// divided by a cell size of 0. Such coordinates have no nearest node and lie outside.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "import/import.h"

namespace korvanel {

// In the import's extended-precision arithmetic (import/extended_real.h); the
// templates below give the same rules in the arithmetic `Real`.

// DX = (XMAX - XMIN) / (NX - 1): the difference in extended precision, NX - 1 as a
// 4-byte integer (wrapping as one would), one rounding at the store.
float cell_size(float xmin, float xmax, std::int32_t nx);

struct GridCoordinates {
  float gx = 0;
  float gy = 0;
};

// gx = (x - XMIN) / DX and gy = (y - YMIN) / DX, each stored as a 4-byte real.
GridCoordinates grid_coordinates(const MeasurementPoint& point, const GridDescription& grid);

// The nearest integer, halves away from zero; nullopt when it is not a finite 4-byte
// integer (a point very far away, infinite or not a number), which lies outside.
std::optional<std::int32_t> nearest_node(float grid_coordinate);

// 1 <= I <= NX and 1 <= J <= NY.
bool inside_frame(const GridCoordinates& coordinates, const GridDescription& grid);

template <typename Real>
float cell_size_in(float xmin, float xmax, std::int32_t nx) {
  // NX - 1 as a 4-byte integer: it wraps from the most negative NX to the largest.
  const auto steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(nx) - 1U);
  return ((Real(xmax) - Real(xmin)) / Real(steps)).stored();
}

template <typename Real>
GridCoordinates grid_coordinates_in(const MeasurementPoint& point, const GridDescription& grid) {
  const Real dx(grid.dx);
  return {((Real(point.x) - Real(grid.xmin)) / dx).stored(),
          ((Real(point.y) - Real(grid.ymin)) / dx).stored()};
}

template <typename Real>
std::optional<std::int32_t> nearest_node_in(float grid_coordinate) {
  if (!std::isfinite(grid_coordinate)) return std::nullopt;
  // Halves away from zero. In extended precision g +- 0.5 is exact for every g below
  // 2^31 in magnitude whose lowest bit is no finer than 2^-33; any other such g is
  // below 2^-9 in magnitude, where the sum truncates to 0 whether rounded or not.
  const Real g(grid_coordinate);
  const Real half(0.5f);
  const Real node = (grid_coordinate >= 0 ? g + half : g - half).truncated();
  if (node < Real(std::numeric_limits<std::int32_t>::min()) ||
      node > Real(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return node.whole_number();
}

template <typename Real>
bool inside_frame_in(const GridCoordinates& coordinates, const GridDescription& grid) {
  const std::optional<std::int32_t> i = nearest_node_in<Real>(coordinates.gx);
  const std::optional<std::int32_t> j = nearest_node_in<Real>(coordinates.gy);
  return i && j && *i >= 1 && *i <= grid.nx && *j >= 1 && *j <= grid.ny;
}

}  // namespace korvanel
