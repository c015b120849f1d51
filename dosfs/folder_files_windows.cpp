// The driver's own file outside the working directory, on Windows. The working
// directory is told by the folders' identities: the folder that would hold the file,
// every link followed, and each folder above it are compared with it, so that no "..",
// symbolic link or junction on the way leads into it. The file itself is opened with
// its last link not followed (a link there is followed by name first, a few times).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "dosfs/folder_files.h"
#include "dosfs/windows_paths.h"

namespace dosfs {
namespace fs = std::filesystem;
namespace {

constexpr int kMostLinks = 40;

OutsideOpen failed(int error) {
  OutsideOpen refused;
  refused.refusal = OutsideOpen::Refusal::Failed;
  refused.error = error;
  return refused;
}

OutsideOpen refused(OutsideOpen::Refusal refusal, EntryKind kind = EntryKind::Other) {
  OutsideOpen refused;
  refused.refusal = refusal;
  refused.kind = kind;
  return refused;
}

// Whether `folder` (links resolved) is the working directory or lies within it.
bool inside_working_directory(const fs::path& folder) {
  const std::optional<FileIdentity> working = identity_of(".");
  if (!working) return false;
  for (fs::path current = folder;; current = current.parent_path()) {
    if (identity_of(current) == working) return true;
    if (current == current.parent_path() || current.parent_path().empty()) return false;
  }
}

bool lexically_within(const fs::path& path, const fs::path& folder) {
  const std::wstring inner = path.lexically_normal().make_preferred().wstring();
  std::wstring outer = folder.lexically_normal().make_preferred().wstring();
  if (!outer.ends_with(L'\\')) outer += L'\\';
  return inner.size() > outer.size() && windows::same_name(inner.substr(0, outer.size()), outer);
}

}  // namespace

OutsideOpen open_outside_working_directory(const std::string& path) {
  std::error_code ignored;
  const fs::path working = fs::current_path(ignored);
  // The name as the environment gave it: UTF-8 (the program's code page).
  fs::path name = fs::path(windows::wide(path));
  if (!name.is_absolute()) name = working / name;
  name = name.lexically_normal();
  for (int links = 0;; ++links) {
    const std::optional<EntryKind> entry = entry_kind(name);
    if (!entry && errno != ENOENT) return failed(errno);
    if (entry == EntryKind::Link) {
      if (links == kMostLinks) return failed(ELOOP);
      const std::optional<fs::path> target = real_path(name);
      if (!target) return failed(errno);
      name = *target;
      continue;
    }
    const std::optional<fs::path> folder = real_path(name.parent_path());
    if (!folder) return failed(errno);
    if (inside_working_directory(*folder)) {
      // By its own name when no link was taken on the way; a junction along the folder
      // part shows as a folder that is not where the name says.
      const bool by_its_name = links == 0 && lexically_within(name, working) &&
                               identity_of(name.parent_path()) == identity_of(*folder);
      return refused(by_its_name ? OutsideOpen::Refusal::InWorkingDirectory
                                 : OutsideOpen::Refusal::LinkIntoWorkingDirectory);
    }
    if (entry && entry != EntryKind::RegularFile) return refused(OutsideOpen::Refusal::NotRegularFile, *entry);
    const HANDLE file = ::CreateFileW(windows::system_path(*folder / name.filename()).c_str(),
                                      GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(windows::errno_from_last_error());
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      ::CloseHandle(file);
      return refused(OutsideOpen::Refusal::NotRegularFile, EntryKind::Other);
    }
    if (!::SetEndOfFile(file)) {
      const int error = windows::errno_from_last_error();
      ::CloseHandle(file);
      return failed(error);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(file);
      return failed(EMFILE);
    }
    OutsideOpen opened;
    opened.fd = fd;
    opened.refusal = OutsideOpen::Refusal::None;
    return opened;
  }
}

}  // namespace dosfs
