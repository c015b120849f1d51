// An entry's kind from its POSIX mode, for the POSIX files of dosfs alone.
#pragma once

#include <sys/stat.h>

#include "dosfs/file_identity.h"

namespace dosfs {

inline EntryKind entry_kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::RegularFile;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISFIFO(mode)) return EntryKind::NamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::Device;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  return EntryKind::Other;
}

}  // namespace dosfs
