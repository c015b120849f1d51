// No folder watch on this platform: kept listings are checked against the folders'
// modification times (directory_state.h).
#include "dosfs/folder_watch.h"

namespace dosfs {

std::unique_ptr<FolderWatch> FolderWatch::make() { return nullptr; }

}  // namespace dosfs
