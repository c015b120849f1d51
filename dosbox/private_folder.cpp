#include "dosbox/private_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace dosbox {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPrefix = "korvanel-dos-";

}  // namespace

PrivateFolder::PrivateFolder(const fs::path& base) {
  std::string name = (base / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(name.data())) path_ = name;
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code error;
  // Links in it (drive C:) are removed, never what they lead to.
  fs::remove_all(path_, error);
  if (!error) return;
  // Reading a folder takes a file descriptor, which a process at its limit has not
  // got: what the bridge itself puts there is removed by name.
  for (const std::string& name : named_)
    ::unlink((path_ / name).c_str());
  for (const char* name : {"y/SERVER.COM", "y/RUN.BAT", "y/REQ.BIN", "y/req.new", "y/STATUS.BIN", "y/OUT.TXT",
                           "y/ERR.TXT", "y/KEYREQ.BIN", "y/KEYREQ.NEW", "y/KEYANS.BIN", "y/kans.new", "c",
                           "dosbox.conf", "dosbox.log", "session", "number"})
    ::unlink((path_ / name).c_str());
  for (const char* name : {"y", "d", "copies", "home/capture", "home"}) ::rmdir((path_ / name).c_str());
  ::rmdir(path_.c_str());
}

void PrivateFolder::note_file(const std::string& relative_name) { named_.push_back(relative_name); }

pid_t owner_of(std::string_view folder_name) {
  if (!folder_name.starts_with(kPrefix)) return 0;
  folder_name.remove_prefix(kPrefix.size());
  const std::size_t dash = folder_name.find('-');
  if (dash == 0 || dash == std::string_view::npos || folder_name.size() - dash != 7) return 0;
  long pid = 0;
  for (const char c : folder_name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

void remove_abandoned_folders(const fs::path& base) {
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t owner = owner_of(entry->path().filename().string());
    if (owner <= 0 || owner == ::getpid()) continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // its driver still runs
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}

bool write_whole_file(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
