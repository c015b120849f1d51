#include "dosfs/folder_files.h"

#include <cerrno>
#include <optional>
#include <string>

#include "dosfs/file_descriptors.h"
#include "dosfs/file_identity.h"

namespace dosfs {
namespace fs = std::filesystem;
namespace {

// Compared as the host spells paths (native strings, its own separator), never made
// into a narrow string and back.
bool within(const fs::path& path, const fs::path& folder) {
  const fs::path::string_type& inner = path.native();
  const fs::path::string_type& outer = folder.native();
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (folder == folder.root_path() || inner[outer.size()] == fs::path::preferred_separator);
}

}  // namespace

ReadOpen open_regular_for_reading(const fs::path& path) {
  ReadOpen opened;
  if (!entry_kind(path)) {
    opened.missing = errno == ENOENT;
    return opened;
  }
  if (target_kind(path) != EntryKind::RegularFile) {
    errno = EACCES;
    return opened;
  }
  opened.fd = open_regular_file(path, FileAccess::Read);
  return opened;
}

std::optional<fs::path> write_landing(const fs::path& path) {
  const std::optional<fs::path> folder = real_path(".");
  if (!folder) return std::nullopt;
  const fs::path lexical = (path.is_absolute() ? path : *folder / path).lexically_normal();

  const std::optional<EntryKind> entry = entry_kind(lexical);
  const bool absent = !entry;
  if (absent && errno != ENOENT) return std::nullopt;
  std::optional<fs::path> landing;
  if (entry == EntryKind::Link) {
    landing = real_path(lexical);
  } else if (const std::optional<fs::path> parent = real_path(lexical.parent_path())) {
    landing = *parent / lexical.filename();
  }
  if (!landing) {
    errno = absent ? ENOENT : EACCES;
    return std::nullopt;
  }
  // A name within the folder that links lead out of it.
  if (within(lexical, *folder) && !within(*landing, *folder)) {
    errno = EACCES;
    return std::nullopt;
  }
  return landing;
}

int open_regular_for_writing(const fs::path& path, bool append) {
  const std::optional<fs::path> landing = write_landing(path);
  if (!landing) return -1;

  const std::optional<EntryKind> target = entry_kind(*landing);
  if (!target) {
    if (errno != ENOENT) return -1;
    // Created here and now, so never anything but a new regular file.
    return create_new_file(*landing, append);
  }
  if (target != EntryKind::RegularFile) {
    errno = EACCES;
    return -1;
  }
  return open_regular_file(*landing, append ? FileAccess::Append : FileAccess::Rewrite);
}

}  // namespace dosfs
