// IZVOR.AUX, the preparation's description of the model grid:
//   record 1     free-format: NX, NY, an integer not used, XMIN, XMAX, YMIN
//   record 2     free-format: an integer not used
//   code groups  for i = 1..NX, the NY code digits of row i, 80 one-character fields
//                to a line, so ceil(NY/80) lines (one line, read past, when NY <= 0)
// The codes are checked, not kept. The cell size DX follows from NX, XMIN and XMAX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "driver/file_system.h"
#include "driver/line_source.h"
#include "import/import.h"

namespace korvanel {

inline constexpr std::size_t kCodesPerLine = 80;

// The lines of one code group.
std::int64_t code_group_lines(std::int32_t ny);

// Whether a line's first `fields` one-character fields read as codes: a digit, or a
// blank (0); positions beyond the end of a short line are blanks.
bool code_fields_readable(std::string_view line, std::size_t fields);

// Opens, reads and closes IZVOR.AUX. nullopt when record 1 cannot be read (the file
// ends before its six values, or one is malformed): the route then wipes and stops
// without a message. Every other failure is a RuntimeError for IZVOR.AUX.
std::optional<GridDescription> read_source_grid(FileSystem& files);

// The same from an open IZVOR.AUX.
std::optional<GridDescription> read_source_grid_records(LineSource& file);

}  // namespace korvanel
