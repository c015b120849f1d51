// Re-run with an existing domain (route 3): no wipe, no rebuilt domain.
#include "driver/interchange_files.h"
#include "routes/chains.h"

namespace korvanel {

RerunResult prepare_rerun(DriverContext& context) {
  using namespace file_names;
  // 1 to 3, in this order; the first file found missing ends the route.
  if (!file_exists(context, kDomain)) return RerunResult::MissingFiles;
  if (!file_exists(context, kIzvor)) return RerunResult::MissingFiles;
  if (!file_exists(context, kSloj)) return RerunResult::MissingFiles;
  // 4, then the eleven deletes of 5 to 15.
  run_program(context, "  MELDOR.EXE", "04");
  conditional_delete_group(context, cleanup_groups::kRerun);
  // 16, 17. Either way the cycle is joined at ZINFOL.EXE, so BRONSIL.EXE does not run
  // on this first pass.
  if (!file_exists(context, kProdat)) run_program(context, "YANDER.EXE  ", "  ");
  return RerunResult::JoinCycle;
}

}  // namespace korvanel
