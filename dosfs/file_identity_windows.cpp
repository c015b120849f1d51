// What stands under a name on Windows. A file's identity is the volume's serial number
// and the file's index (GetFileInformationByHandle; the C run-time's st_ino is 0 here).
// Symbolic links and junctions are reparse points, taken as links. An entry is looked
// at under the name asked for only when that is its own name: the file system also
// answers to a file's 8.3 alias (KEEP~1.AUX for KEEP.AUXX), a name DOS would not see.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "dosfs/file_identity.h"
#include "dosfs/windows_paths.h"

namespace dosfs {
namespace fs = std::filesystem;
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (open()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opened only to be looked at (no right to read it), links followed or not.
HANDLE open_to_look_at(const fs::path& path, bool follow_links) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = ::CreateFileW(windows::system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) windows::errno_from_last_error();
  return handle;
}

FileIdentity identity(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<BY_HANDLE_FILE_INFORMATION> information(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) {
    windows::errno_from_last_error();
    return std::nullopt;
  }
  return info;
}

EntryKind kind_of_open(HANDLE handle, const BY_HANDLE_FILE_INFORMATION* info) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: return EntryKind::NamedPipe;
    case FILE_TYPE_CHAR: return EntryKind::Device;
    case FILE_TYPE_DISK: break;
    default: return EntryKind::Other;
  }
  if (!info) return EntryKind::Other;
  if (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  return EntryKind::RegularFile;
}

// A name that is no entry of a folder of its own: a root, ".", "..".
bool names_no_entry(const fs::path& path) {
  const fs::path name = path.filename();
  return name.empty() || name == "." || name == "..";
}

// 100-nanosecond steps since 1601 as seconds and nanoseconds since 1970.
FileTime unix_time(const FILETIME& time) {
  const std::uint64_t steps = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  constexpr std::uint64_t kStepsTo1970 = 116444736000000000ULL;
  const auto since_1970 = static_cast<std::int64_t>(steps - kStepsTo1970);
  return {since_1970 / 10000000, (since_1970 % 10000000) * 100};
}

}  // namespace

std::optional<FileIdentity> identity_of(const fs::path& path) {
  const Handle file(open_to_look_at(path, /*follow_links=*/true));
  if (!file.open()) return std::nullopt;
  const auto info = information(file.get());
  if (!info) return std::nullopt;
  return identity(*info);
}

std::optional<FileIdentity> identity_of(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  const auto info = information(handle);
  if (!info) return std::nullopt;
  return identity(*info);
}

bool same_file(const fs::path& a, const fs::path& b) {
  const std::optional<FileIdentity> first = identity_of(a);
  const std::optional<FileIdentity> second = identity_of(b);
  return first && second && *first == *second;
}

bool same_open_file(std::FILE* a, std::FILE* b) {
  const auto first = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(a)));
  const auto second = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(b)));
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) return false;
  if (first == second) return true;
  // One console reached through two handles.
  DWORD mode;
  if (::GetConsoleMode(first, &mode) && ::GetConsoleMode(second, &mode)) return true;
  const auto one = information(first);
  const auto other = information(second);
  return one && other && identity(*one) == identity(*other);
}

std::optional<EntryKind> entry_kind(const fs::path& path) {
  if (names_no_entry(path)) return target_kind(path);
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(windows::system_path(path).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    windows::errno_from_last_error();
    return std::nullopt;
  }
  ::FindClose(search);
  // Found under its 8.3 alias: not the name of the entry.
  if (!windows::same_name(found.cFileName, path.filename().wstring())) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)
      return EntryKind::Link;
    return EntryKind::Other;  // a reparse point of some service: not followed, not a file of DOS's
  }
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  return EntryKind::RegularFile;
}

std::optional<EntryKind> target_kind(const fs::path& path) {
  if (!names_no_entry(path)) {
    const std::optional<EntryKind> entry = entry_kind(path);
    if (!entry) return std::nullopt;
    if (entry != EntryKind::Link) return entry;
  }
  const Handle file(open_to_look_at(path, /*follow_links=*/true));
  if (!file.open()) return std::nullopt;
  const auto info = information(file.get());
  return kind_of_open(file.get(), info ? &*info : nullptr);
}

bool is_link(const fs::path& path) { return entry_kind(path) == EntryKind::Link; }

std::optional<fs::path> real_path(const fs::path& path) {
  const Handle file(open_to_look_at(path, /*follow_links=*/true));
  if (!file.open()) return std::nullopt;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                                     static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) {
      windows::errno_from_last_error();
      return std::nullopt;
    }
    if (length < final_path.size()) {
      final_path.resize(length);
      break;
    }
    final_path.resize(length + 1);
  }
  if (final_path.starts_with(LR"(\\?\UNC\)")) final_path = LR"(\\)" + final_path.substr(8);
  else if (final_path.starts_with(LR"(\\?\)")) final_path = final_path.substr(4);
  return fs::path(final_path);
}

std::optional<FolderStatus> folder_status(const fs::path& path) {
  const Handle folder(open_to_look_at(path, /*follow_links=*/true));
  if (!folder.open()) return std::nullopt;
  const auto info = information(folder.get());
  if (!info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  // A folder has no size of its own here: the time alone tells of a change.
  return FolderStatus{identity(*info), 0, unix_time(info->ftLastWriteTime)};
}

std::optional<LocalTime> last_change_local_time(const fs::path& path) {
  const Handle file(open_to_look_at(path, /*follow_links=*/true));
  if (!file.open()) return std::nullopt;
  const auto info = information(file.get());
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (!info || !::FileTimeToSystemTime(&info->ftLastWriteTime, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return std::nullopt;
  return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

bool remove_entry(const fs::path& path) {
  const std::optional<EntryKind> entry = entry_kind(path);
  if (!entry) return false;
  const std::wstring name = windows::system_path(path);
  // A link to a folder is a folder entry here, removed as one; never what it leads to.
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  const bool folder_link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (*entry == EntryKind::Folder) {
    errno = EISDIR;
    return false;
  }
  if (folder_link ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str())) return true;
  windows::errno_from_last_error();
  return false;
}

}  // namespace dosfs
