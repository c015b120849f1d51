// TRACON.AUX: the measured points that lie inside the grid's frame, in grid
// coordinates, for the tracer result chain. One 45-character line per inside point,
// in table order: gx, gy and the concentration, each in the 15-character exponent
// edit, followed by CR LF. When no point lies inside, the user is told so, the file is
// deleted and the route wipes and stops.
#pragma once

#include <string>

#include "driver/console.h"
#include "driver/file_system.h"
#include "import/grid_geometry.h"
#include "import/import.h"

namespace korvanel {

// One line of TRACON.AUX without its line end.
std::string tracer_line(const GridCoordinates& coordinates, float concentration);

// TracerWritten with TRACON.AUX closed and kept, or WipeAndStop after the no-point
// message. A file that cannot be created, written or closed is a RuntimeError for
// TRACON.AUX.
ImportOutcome write_tracer_points(FileSystem& files, Console& console,
                                  const MeasurementPointTable& table, const GridDescription& grid);

}  // namespace korvanel
