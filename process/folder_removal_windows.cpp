// On Windows the end by a console event runs on a thread of its own, not in a signal
// handler: the folder is removed as any code removes one. Links in it are removed,
// never followed.
#include <filesystem>
#include <system_error>

#include "process/folder_removal.h"

namespace process {

void remove_folder_in_signal_handler(const char* folder) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
}

}  // namespace process
