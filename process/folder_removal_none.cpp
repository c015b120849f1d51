// No folder reading a signal handler may do: the folder stays, and the next run that
// uses the same base removes it as abandoned.
#include "process/folder_removal.h"

namespace process {

void remove_folder_in_signal_handler(const char*) {}

}  // namespace process
