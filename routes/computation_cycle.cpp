// Computation cycle and result displays, the computing heart of routes 1 and 3.
#include "driver/interchange_files.h"
#include "driver/runtime_error.h"
#include "routes/chains.h"

namespace korvanel {
namespace {

// Where a cycle that could only repeat for ever is reported.
constexpr int kMarkerNotDeletedLocation = 141;

}  // namespace

CycleResult run_computation_cycle(DriverContext& context, CycleEntry entry) {
  using namespace file_names;
  if (entry == CycleEntry::AtStart) {
    // Entry display, never repeated. 1 to 5.
    if (file_exists(context, kCrtez)) {
      run_display_program(context, "VERNO2.EXE");
      conditional_delete_group(context, cleanup_groups::kCycleEntryDisplay);
    }
  }
  // The cycle (6 to 14) repeats for as long as ZINFOL.EXE leaves LOSE.AUX behind: the
  // sibling programs own its end, there is no count. A repeat always starts at 6, so
  // route 3, which joins at 8, runs YANDER.EXE and BRONSIL.EXE in every repeat.
  bool join_at_zinfol = entry == CycleEntry::AtZinfol;
  for (;;) {
    if (!join_at_zinfol) {
      run_program(context, "  YANDER.EXE", "  ");  // 6
      run_program(context, " BRONSIL.EXE", "  ");  // 7
    }
    join_at_zinfol = false;
    run_program(context, "  ZINFOL.EXE", "  ");  // 8
    if (!file_exists(context, kLose)) break;     // 9
    conditional_delete_group(context, cleanup_groups::kCycleRepeat);  // 10 to 14
    // A LOSE.AUX that its own delete could not remove would be found after every
    // ZINFOL.EXE to come, whatever the programs do: the cycle would never end. The run
    // ends with the report instead, the files left as they are for a look.
    if (file_exists(context, kLose))
      throw RuntimeError(kMarkerNotDeletedLocation, kFileNotDeleted, IoStatement::Close, kLose);
  }
  // Result displays. 15, 16.
  run_program(context, "  DOSKAL.EXE", "  ");
  if (!file_exists(context, kCrtez)) return CycleResult::WipeAndStop;
  // 17 to 19.
  run_program(context, "  MELDOR.EXE", "03");
  run_display_program(context, "VERNO2.EXE");
  run_program(context, "  PEMRUD.EXE", "  ");
  // 20 to 22.
  if (file_exists(context, kCrtezb)) run_display_program(context, "VERNO3.EXE");
  return CycleResult::FinishingChain;
}

}  // namespace korvanel
