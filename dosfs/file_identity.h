// What stands under a name: which file it is, what kind of entry, and where its links
// lead. Two names are the same file when the system says so, not when they are spelt
// alike: a "..", a symbolic link, a hard link or a bind mount lead to the same file
// under other names. Platform code: file_identity_posix.cpp.
#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace dosfs {

// One file of the system, whatever name leads to it.
struct FileIdentity {
  std::uint64_t device = 0;  // the file system that holds it
  std::uint64_t file = 0;    // the file within that file system
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The file a name leads to, links followed; nullopt (errno set) when it leads nowhere.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);
// The file an open stream writes to or reads from; nullopt (errno set) when unknown.
std::optional<FileIdentity> identity_of(std::FILE* stream);

// Whether both names lead to one file, links followed; false when either leads nowhere.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether two open streams end in the same place: the same file, or the same device
// (one terminal reached through two descriptors). False when either cannot be told.
bool same_open_file(std::FILE* a, std::FILE* b);

enum class EntryKind { RegularFile, Folder, Link, NamedPipe, Device, Socket, Other };

// The entry itself, a link not followed; nullopt (errno set: ENOENT when there is no
// such entry) when it cannot be looked at.
std::optional<EntryKind> entry_kind(const std::filesystem::path& path);
// What the name leads to once every link is followed; nullopt (errno set) when nowhere.
std::optional<EntryKind> target_kind(const std::filesystem::path& path);
bool is_link(const std::filesystem::path& path);

// The path with every link resolved and no "." or ".." left; nullopt when it leads nowhere.
// A path, not a string: on Windows a narrow string would have to be made into a path
// again, which MinGW's run-time does for ASCII alone.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

// A folder's modification time, to the resolution the file system keeps.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct FolderStatus {
  FileIdentity identity;
  std::int64_t size = 0;  // as the file system gives it: about the bytes of its entries
  FileTime modified;
};
// Links followed; nullopt when the name leads to no folder.
std::optional<FolderStatus> folder_status(const std::filesystem::path& path);

// The local time of a file's last change, links followed, to the minute, as DIR
// lists it; nullopt when it cannot be had.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
std::optional<LocalTime> last_change_local_time(const std::filesystem::path& path);

// Removes a name that is no folder: a link itself, never what it leads to. False
// (errno set) when it cannot be removed.
bool remove_entry(const std::filesystem::path& path);

}  // namespace dosfs
