// The measurement import in its order: each step either goes on or ends the route.
#include <string>

#include "import/domain_description.h"
#include "import/extended_real.h"
#include "import/grid_geometry.h"
#include "import/grid_reader.h"
#include "import/import.h"
#include "import/measurement_file.h"
#include "import/tracer_writer.h"
#include "import/transformation.h"

namespace korvanel {
namespace {

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

ImportOutcome run_import(ImportContext& context, ImportReport& report) {
  const DomainDescription domain = read_domain_description(context.files);
  report.measurement_file = trimmed(domain.measurement_file_name);

  MeasurementPointTable table;
  if (const std::optional<ImportOutcome> ending = read_measurement_file(context, domain, table)) {
    report.points_read = table.points.size();
    report.stop = *ending == ImportOutcome::ImmediateStop ? ImportReport::Stop::NoMeasurementFile
                                                          : ImportReport::Stop::RowError;
    return *ending;
  }
  report.points_read = table.points.size();

  transform_points(table, domain);

  const std::optional<GridDescription> grid = read_source_grid(context.files);
  if (!grid) {
    report.stop = ImportReport::Stop::GridUnreadable;
    return ImportOutcome::WipeAndStop;
  }
  report.nx = grid->nx;
  report.ny = grid->ny;

  const ImportOutcome outcome = write_tracer_points(context.files, context.console, table, *grid);
  if (context.report) {
    for (const MeasurementPoint& point : table.points)
      if (inside_frame(grid_coordinates(point, *grid), *grid)) ++report.points_inside;
  }
  report.stop = outcome == ImportOutcome::TracerWritten ? ImportReport::Stop::TracerWritten
                                                        : ImportReport::Stop::NoPointInside;
  return outcome;
}

}  // namespace

ImportOutcome run_measurement_import(ImportContext& context) {
  // The x87's full precision whatever thread computes (a Windows thread may begin
  // without it).
  [[maybe_unused]] const ExtendedPrecisionScope full_precision;  // nothing to do for MPFR
  ImportReport unused;
  return run_import(context, context.report ? *context.report : unused);
}

std::string describe(const ImportReport& report) {
  const std::string file = report.measurement_file.empty() ? "the measurement file" : report.measurement_file;
  const std::string read = std::to_string(report.points_read) + " points read from " + file;
  const std::string grid = std::to_string(report.nx) + " x " + std::to_string(report.ny) + " grid";
  switch (report.stop) {
    case ImportReport::Stop::TracerWritten:
      return "TRACON.AUX written: " + read + ", " + std::to_string(report.points_inside) + " inside the " + grid;
    case ImportReport::Stop::NoMeasurementFile:
      return "no measurement file opened (" +
             (report.measurement_file.empty() ? std::string("DOMAIN.AUX names none")
                                              : "\"" + report.measurement_file + "\" named in DOMAIN.AUX") +
             ")";
    case ImportReport::Stop::RowError:
      return "a row of " + file + " with incorrect data, after " + std::to_string(report.points_read) + " points";
    case ImportReport::Stop::GridUnreadable:
      return "the first record of IZVOR.AUX cannot be read; " + read;
    case ImportReport::Stop::NoPointInside:
      return "no point inside the " + grid + "; " + read;
  }
  return "";
}

}  // namespace korvanel
