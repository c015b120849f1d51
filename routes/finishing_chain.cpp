// Finishing chain, the common last stretch of all three routes.
#include "driver/interchange_files.h"
#include "routes/chains.h"

namespace korvanel {

Ending run_finishing_chain(DriverContext& context) {
  using namespace file_names;
  // 1, 2: a POLUPO.AUX left over must not pass for one left by CAVEND.EXE.
  conditional_delete_group(context, cleanup_groups::kFinishing);
  // 3 to 6.
  run_program(context, "  CAVEND.EXE", "  ");
  if (file_exists(context, kPolupo)) run_program(context, "  HOLTUR.EXE", "  ");
  return Ending::WipeAndStop;
}

}  // namespace korvanel
