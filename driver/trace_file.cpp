#include "driver/trace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace korvanel {
namespace {

// Folders are opened only to name them, which needs no right to read them.
#ifdef O_PATH
constexpr int kFolderOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The symbolic links followed before a name is given up, as the system's own limit.
constexpr int kMostLinks = 40;

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the open folder is the working directory or lies within it, told by the
// folders themselves rather than by their names: a "..", a symbolic link or a bind
// mount on the way leads to the same folder all the same.
bool inside_working_directory(int folder) {
  struct stat working;
  if (::stat(".", &working) != 0) return false;
  Descriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  while (current.get() >= 0) {
    struct stat here;
    if (::fstat(current.get(), &here) != 0) return false;
    if (same_entry(here, working)) return true;
    Descriptor parent(::openat(current.get(), "..", kFolderOnly));
    struct stat above;
    if (parent.get() < 0 || ::fstat(parent.get(), &above) != 0 || same_entry(above, here)) return false;
    current = std::move(parent);
  }
  return false;
}

std::string not_a_regular_file(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a named pipe"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISLNK(mode)                  ? "a symbolic link"
                                                      : "something";
  return std::string(kind) + ", not a regular file";
}

// Whether the way to a folder named by `path` passes a symbolic link: then a folder in
// the working directory was reached by a link into it, not by its own name.
bool through_a_link(const std::string& path) {
  for (std::size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    struct stat status;
    if (::lstat(prefix.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return true;
    if (end == std::string::npos) return false;
  }
}

// A path as the folder that holds its last name and that name ("." for a path that
// ends in "/", which names a folder).
struct Entry {
  std::string folder;
  std::string name;
};

Entry split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  Entry entry{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
  if (entry.name.empty()) entry.name = ".";
  return entry;
}

}  // namespace

std::string trace_file_warning(std::string_view path, std::string_view reason) {
  return "korvanel: cannot write the trace file " + std::string(path) + " (" + std::string(reason) +
         "); the run goes on without a trace\n";
}

std::unique_ptr<TraceFile> TraceFile::open(const std::string& path, std::string& reason,
                                           std::ostream& warnings) {
  // Each symbolic link is followed here, so that the file's own folder is the one
  // looked at; the open itself then follows none.
  std::string name = path;
  for (int links = 0;; ++links) {
    const Entry entry = split(name);
    const Descriptor folder(::open(entry.folder.c_str(), kFolderOnly));
    if (folder.get() < 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    struct stat status;
    const bool exists = ::fstatat(folder.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
      if (links == kMostLinks) {
        reason = std::strerror(ELOOP);
        return nullptr;
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlinkat(folder.get(), entry.name.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
        reason = std::strerror(length < 0 ? errno : ENAMETOOLONG);
        return nullptr;
      }
      target.resize(static_cast<std::size_t>(length));
      // A link of the system's own that names no file, as /dev/stderr's
      // /proc/self/fd/2 does when it is a pipe ("pipe:[1234]"): what it leads to
      // decides, since its text leads nowhere.
      struct stat through;
      if (!target.starts_with('/') && ::fstatat(folder.get(), entry.name.c_str(), &through, 0) == 0 &&
          ::fstatat(folder.get(), target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && !S_ISREG(through.st_mode)) {
        reason = S_ISFIFO(through.st_mode) ? "a pipe, not a regular file" : not_a_regular_file(through.st_mode);
        return nullptr;
      }
      name = target.starts_with('/') ? target : entry.folder + "/" + target;
      continue;
    }
    if (inside_working_directory(folder.get())) {
      reason = links == 0 && !through_a_link(entry.folder) ? "in the working directory"
                                                           : "a link into the working directory";
      return nullptr;
    }
    if (exists && !S_ISREG(status.st_mode)) {
      reason = not_a_regular_file(status.st_mode);
      return nullptr;
    }
    // Without O_NONBLOCK a named pipe put here since the look above would hold the open
    // until a reader comes; the file is emptied only once it is known to be a regular one.
    Descriptor file(::openat(folder.get(), entry.name.c_str(),
                             O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0) {
      const int error = errno;
      if (::fstatat(folder.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISREG(status.st_mode))
        reason = not_a_regular_file(status.st_mode);
      else
        reason = std::strerror(error);
      return nullptr;
    }
    if (::fstat(file.get(), &status) != 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
      reason = not_a_regular_file(status.st_mode);
      return nullptr;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (::ftruncate(file.get(), 0) != 0 || flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<TraceFile>(new TraceFile(file.release(), path, warnings));
  }
}

TraceFile::~TraceFile() { ::close(descriptor_); }

void TraceFile::write_line(std::string_view line) {
  if (failed_) return;
  std::string bytes(line);
  bytes += '\n';
  // The exit line of a signal (trace_signals.h) comes after this line, not inside it.
  sigset_t ending_signals, before;
  sigemptyset(&ending_signals);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending_signals, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending_signals, &before);
  struct Unblock {
    const sigset_t& mask;
    ~Unblock() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } unblock{before};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      warnings_ << trace_file_warning(path_, n < 0 ? std::strerror(errno) : "nothing written") << std::flush;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace korvanel
