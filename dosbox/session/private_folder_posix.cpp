// The private folder's system calls, for POSIX systems (private_folder_system.h), and the
// whole-file write the bridge makes its files with.
#include "dosbox/session/private_folder_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "dosbox/session/private_folder.h"

namespace dosbox {
namespace private_folder_system {
namespace fs = std::filesystem;

pid_t this_process() { return ::getpid(); }

fs::path make_unique_folder(const std::string& stem) {
  std::string name = stem + "XXXXXX";
  if (!::mkdtemp(name.data())) return {};  // made with 0700: this user's alone
  return name;
}

bool is_own_folder(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

int lock_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held {}, named {};
  // Still the folder of that name once locked: a cleaner that held the lock before may
  // have removed it meanwhile.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(folder.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void unlock_folder(int lock) {
  if (lock >= 0) ::close(lock);
}

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

void remove_file(const fs::path& file) { ::unlink(file.c_str()); }

void remove_empty_folder(const fs::path& folder) { ::rmdir(folder.c_str()); }

bool link_to_folder(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

}  // namespace private_folder_system

bool write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
  // Never through a link: what stands in a private folder under a file's name is the
  // bridge's own file or nothing.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t got = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    written += static_cast<std::size_t>(got);
  }
  return ::close(fd) == 0 && written == bytes.size();
}

}  // namespace dosbox
