// The user's measurement file: line 1 is a heading; lines 2 to 1001 are examined in
// an 80-column line buffer and classified by their row tag. A point row gives x, y and
// the concentration, read by the row tokenizer from the text behind its tag; at most
// 100 points are held. A line that looks like a point row but cannot be read ends the
// route with a message naming the line. The file is only ever read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "driver/console.h"
#include "driver/line_source.h"
#include "import/import.h"

namespace korvanel {

inline constexpr std::size_t kLineBufferLength = 80;
// Lines examined after the heading.
inline constexpr int kMeasurementPasses = 1000;

enum class RowClass { Skipped, PointRow, Incorrect };

struct RowClassification {
  RowClass row_class = RowClass::Skipped;
  std::size_t tag_length = 0;  // 2 ("S,") or 3 ("Bx,") for a point row
};

// By the first characters of the line buffer, upper case only, nothing before the tag:
//   "S,"          point row, 2-character tag
//   "SW,"         skipped
//   other "S"     incorrect
//   "BC"          skipped, whatever follows
//   "B" x ","     point row, 3-character tag (x anything but C)
//   other "B"     incorrect
//   anything else skipped
RowClassification classify_row(std::string_view line_buffer);

// The characters behind the tag moved to the front, the freed positions at the end
// made blanks: the result is as long as the buffer.
std::string remove_row_tag(std::string_view line_buffer, std::size_t tag_length);

enum class MeasurementReadResult { Complete, RowError };

// Reads the heading and the point rows of an open measurement file into `table`. On a
// row error its message has been written to the console; the route then wipes and stops.
MeasurementReadResult read_measurement_points(LineSource& file, Console& console,
                                              MeasurementPointTable& table);

// The name to open: the domain description's name without its leading and trailing
// blanks. A blank name is taken from the first command-line argument, else asked for
// at the console. nullopt when the keyboard input ends before a name was given.
std::optional<std::string> measurement_file_name(const DomainDescription& domain,
                                                 const std::optional<std::string>& first_argument,
                                                 Console& console);

// The whole step: the name, the open, the points, the close. nullopt when the import
// goes on; otherwise the ending: the immediate stop when the file cannot be opened (no
// message, nothing deleted), the wipe and stop after a row error.
std::optional<ImportOutcome> read_measurement_file(ImportContext& context,
                                                   const DomainDescription& domain,
                                                   MeasurementPointTable& table);

}  // namespace korvanel
