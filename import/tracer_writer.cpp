#include "import/tracer_writer.h"

#include "driver/file_names.h"
#include "driver/runtime_error.h"
#include "import/exponent_edit.h"

namespace korvanel {
namespace {

constexpr int kOpenLocation = 220;
constexpr int kLineWriteLocation = 230;
constexpr int kNoPointFirstRecordLocation = 234;
constexpr int kNoPointSecondRecordLocation = 236;
constexpr int kCloseAndDeleteLocation = 237;
constexpr int kCloseAndKeepLocation = 240;

// 42 characters each, trailing blanks included.
constexpr std::string_view kNoPointFirstRecord = " No point with a defined concentration    ";
constexpr std::string_view kNoPointSecondRecord = " inside the frame has been detected.      ";

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string tracer_line(const GridCoordinates& coordinates, float concentration) {
  return exponent_edit(coordinates.gx) + exponent_edit(coordinates.gy) +
         exponent_edit(concentration);
}

ImportOutcome write_tracer_points(FileSystem& files, Console& console,
                                  const MeasurementPointTable& table, const GridDescription& grid) {
  // Created (or rewritten from its start) before the points are looked at.
  std::unique_ptr<OutputFile> file = files.create_for_writing(file_names::kTracon);
  if (!file)
    throw RuntimeError(kOpenLocation, kFileCannotBeCreated, IoStatement::Open,
                       file_names::kTracon);

  // The lines are collected and handed over in one write, as the run-time library's
  // record buffer did; a failure is the line write's all the same.
  std::string lines;
  int inside_count = 0;
  for (const MeasurementPoint& point : table.points) {
    const GridCoordinates coordinates = grid_coordinates(point, grid);
    if (!inside_frame(coordinates, grid)) continue;
    ++inside_count;
    lines += tracer_line(coordinates, point.concentration);
    lines += kLineEnd;
  }
  if (!lines.empty() && !file->write(lines))
    throw RuntimeError(kLineWriteLocation, kWriteFailure, IoStatement::Write,
                       file_names::kTracon);

  if (inside_count == 0) {
    console.write_record(kNoPointFirstRecord, kNoPointFirstRecordLocation);
    console.write_record(kNoPointSecondRecord, kNoPointSecondRecordLocation);
    // Closed with the status "delete": the empty file is not left for the next program.
    if (!file->close() || !files.remove(file_names::kTracon))
      throw RuntimeError(kCloseAndDeleteLocation, kWriteFailure, IoStatement::Close,
                         file_names::kTracon);
    return ImportOutcome::WipeAndStop;
  }
  if (!file->close())
    throw RuntimeError(kCloseAndKeepLocation, kWriteFailure, IoStatement::Close,
                       file_names::kTracon);
  return ImportOutcome::TracerWritten;
}

}  // namespace korvanel
