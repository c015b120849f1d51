// The session's calls on the system, for POSIX systems (session_files.h).
#include "dosbox/session/session_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace dosbox {
namespace fs = std::filesystem;
namespace {

// A file read by position as it grows; its first part punched out of the disk once a
// megabyte was read, so that a program writing without end fills no disk.
class GrowingFileSource final : public GrowingSource {
 public:
  explicit GrowingFileSource(fs::path file) : file_(std::move(file)) {}
  ~GrowingFileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  GrowingFileSource(const GrowingFileSource&) = delete;
  GrowingFileSource& operator=(const GrowingFileSource&) = delete;

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (fd_ < 0) {
      fd_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd_ < 0) return 0;
    }
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  void release_before(std::uint64_t offset) override {
#ifdef FALLOC_FL_PUNCH_HOLE
    if (fd_ >= 0) ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(offset));
#else
    (void)offset;
#endif
  }

 private:
  fs::path file_;
  int fd_ = -1;
};

}  // namespace

std::string read_small_file(const fs::path& file, std::size_t limit) {
  std::string bytes;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  char buffer[512];
  ssize_t got;
  while (bytes.size() < limit && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

int open_own_private_folder(const fs::path& folder) {
  if (!folder.is_absolute()) return -1;
#ifdef O_PATH
  constexpr int kFolderOnly = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;  // needs no read permission
#else
  constexpr int kFolderOnly = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
  int at = ::open("/", kFolderOnly);
  bool safe = at >= 0;
  struct stat info {};
  for (const fs::path& part : folder.relative_path()) {
    if (!safe) break;
    // The folder `at` holds the next name: nobody else may put another there.
    safe = ::fstat(at, &info) == 0 && (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
    if (!safe || part.empty() || part == "." || part == "..") {
      safe = safe && part.empty();  // a trailing separator names the same folder
      continue;
    }
    const int next = ::openat(at, part.c_str(), kFolderOnly);  // a link: ELOOP or ENOTDIR
    ::close(at);
    at = next;
    safe = at >= 0;
  }
  safe = safe && ::fstat(at, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 07777) == 0700;
  if (safe) return at;
  if (at >= 0) ::close(at);
  return -1;
}

void close_folder(int folder) {
  if (folder >= 0) ::close(folder);
}

fs::path path_through(int folder, const fs::path& named) {
#ifdef __linux__
  (void)named;
  // The process's own link to what the descriptor holds, followed by the kernel to
  // that very folder.
  return "/proc/self/fd/" + std::to_string(folder);
#else
  (void)folder;
  return named;
#endif
}

bool copy_into_private_folder(const fs::path& from, const fs::path& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (source < 0) return false;
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    return false;
  }
  // Made anew under a name of its own, then renamed over `to`: a rename replaces a link
  // that stands there, where a write would follow it.
  const fs::path staged = to.string() + ".copying";
  ::unlink(staged.c_str());
  const int copy = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool copied = copy >= 0;
  char buffer[65536];
  while (copied) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    for (ssize_t written = 0; copied && written < got;) {
      const ssize_t put = ::write(copy, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      copied = put > 0;
      if (copied) written += put;
    }
  }
  ::close(source);
  if (copy >= 0) copied = ::close(copy) == 0 && copied;
  copied = copied && ::rename(staged.c_str(), to.c_str()) == 0;
  if (!copied) ::unlink(staged.c_str());
  return copied;
}

std::string first_bytes_of(const fs::path& file, std::size_t count) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes(count, '\0');
  const ssize_t got = ::read(fd, bytes.data(), count);
  ::close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

bool is_readable_regular_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  const bool readable = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (fd >= 0) ::close(fd);
  return readable;
}

std::optional<std::uint64_t> size_of_file(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::unique_ptr<GrowingSource> follow_growing_file(fs::path file) {
  return std::make_unique<GrowingFileSource>(std::move(file));
}

bool process_runs(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
  // Linux tells an ended process that waits to be collected by its state, Z (or X).
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat", 256);
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || (stat[paren + 2] != 'Z' && stat[paren + 2] != 'X');
}

void kill_at_once(pid_t pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
}

bool is_terminal(std::FILE* stream) { return ::isatty(fileno(stream)) == 1; }

bool standard_streams_are_terminals() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

std::vector<std::string> this_process_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
  return environment;
}

QuietChildStreams::QuietChildStreams(const fs::path& log) {
  input_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input_ < 0) error_ = errno;
  messages_ = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (messages_ < 0) error_ = errno;
}

QuietChildStreams::~QuietChildStreams() {
  if (input_ >= 0) ::close(input_);
  if (messages_ >= 0) ::close(messages_);
}

}  // namespace dosbox
