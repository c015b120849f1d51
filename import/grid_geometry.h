// Grid arithmetic of the tracer point selection: the cell size, a point's grid
// coordinates and its nearest node, and the frame test.
#pragma once

#include <cstdint>
#include <optional>

#include "import/import.h"

namespace korvanel {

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

}  // namespace korvanel
