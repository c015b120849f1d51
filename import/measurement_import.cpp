// The measurement import in its order: each step either goes on or ends the route.
#include "import/domain_description.h"
#include "import/grid_reader.h"
#include "import/import.h"
#include "import/measurement_file.h"
#include "import/tracer_writer.h"
#include "import/transformation.h"

namespace korvanel {

ImportOutcome run_measurement_import(ImportContext& context) {
  const DomainDescription domain = read_domain_description(context.files);

  MeasurementPointTable table;
  if (const std::optional<ImportOutcome> ending = read_measurement_file(context, domain, table))
    return *ending;

  transform_points(table, domain);

  const std::optional<GridDescription> grid = read_source_grid(context.files);
  if (!grid) return ImportOutcome::WipeAndStop;

  return write_tracer_points(context.files, context.console, table, *grid);
}

}  // namespace korvanel
