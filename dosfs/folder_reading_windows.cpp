// A folder's names on Windows. FindExInfoBasic leaves out the 8.3 aliases, so that the
// names matched against a DOS pattern are the names themselves: a wildcard never
// reaches "results.backup.aux" through its alias RESULT~1.AUX, and DEL never deletes
// a file DOS would not see.
#include <windows.h>

#include "dosfs/folder_reading.h"
#include "dosfs/windows_paths.h"

namespace dosfs {

bool read_folder_entries(const std::filesystem::path& folder, std::size_t /*folder_size*/,
                         const std::function<void(const char* name)>& take) {
  const std::wstring pattern = windows::system_path(folder) + L"\\*";
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // As the rest of the program spells names: fs::path's own conversion.
    take(std::filesystem::path(found.cFileName).string().c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

}  // namespace dosfs
