// No folder watch on this platform: kept listings are checked against the folders'
// modification times (directory_state.h).
#include "interp/folder_watch.h"

namespace kcmd {

std::unique_ptr<FolderWatch> FolderWatch::make() { return nullptr; }

}  // namespace kcmd
