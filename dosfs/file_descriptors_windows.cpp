// Open files on Windows: CreateFileW for the open itself (the `\\?\` form of the name,
// so that a name Windows would take for a device is a file, as DOS takes it), then a
// descriptor of the C run-time over the handle, in binary mode and not inherited by
// the programs started. Every open shares reading, writing and deleting, as DOS's
// compatibility mode did, so that a sibling program may open what the driver has open.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "dosfs/file_descriptors.h"
#include "dosfs/windows_paths.h"

namespace dosfs {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle as a descriptor that owns it; -1 (the handle closed) when there is none.
int descriptor_over(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool is_regular_open_file(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, FileAccess access) {
  const DWORD rights = access == FileAccess::Read     ? GENERIC_READ
                       : access == FileAccess::Append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE
                                                      : GENERIC_WRITE;
  // Writing never follows a last link: the link itself is opened, and refused below.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (access == FileAccess::Read ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = ::CreateFileW(windows::system_path(path).c_str(), rights, kShareAll, nullptr, OPEN_EXISTING,
                                      flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    windows::errno_from_last_error();
    return -1;
  }
  if (!is_regular_open_file(handle)) {
    ::CloseHandle(handle);
    errno = EACCES;
    return -1;
  }
  if (access == FileAccess::Rewrite && !::SetEndOfFile(handle)) {
    windows::errno_from_last_error();
    ::CloseHandle(handle);
    return -1;
  }
  const int mode = access == FileAccess::Read ? _O_RDONLY : access == FileAccess::Append ? _O_WRONLY | _O_APPEND : _O_WRONLY;
  return descriptor_over(handle, mode);
}

int create_new_file(const std::filesystem::path& path, bool append) {
  const HANDLE handle = ::CreateFileW(windows::system_path(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    windows::errno_from_last_error();
    return -1;
  }
  return descriptor_over(handle, _O_WRONLY | (append ? _O_APPEND : 0));
}

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t capacity) {
  const unsigned chunk = capacity > 0x40000000u ? 0x40000000u : static_cast<unsigned>(capacity);
  return ::_read(descriptor, buffer, chunk);
}

bool write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<unsigned>(bytes.size());
    const int n = ::_write(descriptor, bytes.data(), chunk);
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool close_file(int descriptor) { return ::_close(descriptor) == 0; }

std::FILE* stream_for_writing(int descriptor, bool append) { return ::_fdopen(descriptor, append ? "ab" : "wb"); }

int descriptor_of(std::FILE* stream) { return ::_fileno(stream); }

std::FILE* open_null_device_for_writing() { return std::fopen("NUL", "wb"); }

}  // namespace dosfs
