#include "import/grid_geometry.h"

#include "import/extended_real.h"

namespace korvanel {

float cell_size(float xmin, float xmax, std::int32_t nx) {
  return cell_size_in<ExtendedReal>(xmin, xmax, nx);
}

GridCoordinates grid_coordinates(const MeasurementPoint& point, const GridDescription& grid) {
  return grid_coordinates_in<ExtendedReal>(point, grid);
}

std::optional<std::int32_t> nearest_node(float grid_coordinate) {
  return nearest_node_in<ExtendedReal>(grid_coordinate);
}

bool inside_frame(const GridCoordinates& coordinates, const GridDescription& grid) {
  return inside_frame_in<ExtendedReal>(coordinates, grid);
}

}  // namespace korvanel
