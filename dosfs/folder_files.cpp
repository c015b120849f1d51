#include "dosfs/folder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace dosfs {
namespace fs = std::filesystem;
namespace {

// Opened with O_NONBLOCK so that a FIFO slipped in after the check cannot make the open
// wait; the flag is cleared again once the file is known to be a regular one.
int open_checked(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The path with every link resolved; nullopt when it leads nowhere.
std::optional<std::string> real_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (folder == "/" || path[folder.size()] == '/');
}

}  // namespace

ReadOpen open_regular_for_reading(const fs::path& path) {
  ReadOpen opened;
  struct stat entry;
  if (::lstat(path.c_str(), &entry) != 0) {
    opened.missing = errno == ENOENT;
    return opened;
  }
  struct stat target;
  if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
    errno = EACCES;
    return opened;
  }
  opened.fd = open_checked(path, O_RDONLY);
  return opened;
}

std::optional<std::string> write_landing(const fs::path& path) {
  const std::optional<std::string> folder = real_path(".");
  if (!folder) return std::nullopt;
  const fs::path lexical = (path.is_absolute() ? path : fs::path(*folder) / path).lexically_normal();

  struct stat entry;
  const bool absent = ::lstat(lexical.c_str(), &entry) != 0;
  if (absent && errno != ENOENT) return std::nullopt;
  std::optional<std::string> landing;
  if (!absent && S_ISLNK(entry.st_mode)) {
    landing = real_path(lexical);
  } else if (const std::optional<std::string> parent = real_path(lexical.parent_path())) {
    landing = (fs::path(*parent) / lexical.filename()).string();
  }
  if (!landing) {
    errno = absent ? ENOENT : EACCES;
    return std::nullopt;
  }
  // A name within the folder that links lead out of it.
  if (within(lexical.string(), *folder) && !within(*landing, *folder)) {
    errno = EACCES;
    return std::nullopt;
  }
  return landing;
}

int open_regular_for_writing(const fs::path& path, bool append) {
  const std::optional<std::string> landing = write_landing(path);
  if (!landing) return -1;

  const int mode = O_WRONLY | O_NOFOLLOW | (append ? O_APPEND : 0);
  struct stat target;
  if (::lstat(landing->c_str(), &target) != 0) {
    if (errno != ENOENT) return -1;
    // Created here and now, so never anything but a new regular file.
    return ::open(landing->c_str(), mode | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (!S_ISREG(target.st_mode)) {
    errno = EACCES;
    return -1;
  }
  const int fd = open_checked(*landing, mode);
  if (fd >= 0 && !append && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace dosfs
