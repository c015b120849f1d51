#include "dosfs/folder_reading.h"

#include <dirent.h>

namespace dosfs {

bool read_folder_entries(const std::filesystem::path& folder, std::size_t /*folder_size*/,
                         const std::function<void(const char* name)>& take) {
  DIR* stream = ::opendir(folder.c_str());
  if (!stream) return false;
  while (const dirent* entry = ::readdir(stream)) take(entry->d_name);
  ::closedir(stream);
  return true;
}

}  // namespace dosfs
