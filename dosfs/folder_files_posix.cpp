// The driver's own file outside the working directory, opened relative to the folders'
// descriptors so that no name on the way can be swapped between the look and the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "dosfs/entry_kind_posix.h"
#include "dosfs/folder_files.h"

namespace dosfs {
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

// Whether the open folder is the working directory or lies within it.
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

// Whether the way to a folder named by `path` passes a symbolic link: then a folder in
// the working directory was reached by a link into it, not by its own name.
bool through_a_link(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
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
  if (entry.name.empty()) entry.name.assign(1, '.');
  return entry;
}

OutsideOpen failed(int error) {
  OutsideOpen refused;
  refused.refusal = OutsideOpen::Refusal::Failed;
  refused.error = error;
  return refused;
}

OutsideOpen refused(OutsideOpen::Refusal refusal) {
  OutsideOpen refused;
  refused.refusal = refusal;
  return refused;
}

OutsideOpen not_a_regular_file(mode_t mode) {
  OutsideOpen refused;
  refused.refusal = OutsideOpen::Refusal::NotRegularFile;
  refused.kind = entry_kind_of_mode(mode);
  return refused;
}

}  // namespace

OutsideOpen open_outside_working_directory(const std::string& path) {
  std::string name = path;
  for (int links = 0;; ++links) {
    const Entry entry = split(name);
    const Descriptor folder(::open(entry.folder.c_str(), kFolderOnly));
    if (folder.get() < 0) return failed(errno);
    struct stat status;
    const bool exists = ::fstatat(folder.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
      if (links == kMostLinks) return failed(ELOOP);
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlinkat(folder.get(), entry.name.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) == target.size())
        return failed(length < 0 ? errno : ENAMETOOLONG);
      target.resize(static_cast<std::size_t>(length));
      // A link of the system's own that names no file, as /dev/stderr's
      // /proc/self/fd/2 does when it is a pipe ("pipe:[1234]"): what it leads to
      // decides, since its text leads nowhere.
      struct stat through;
      if (!target.starts_with('/') && ::fstatat(folder.get(), entry.name.c_str(), &through, 0) == 0 &&
          ::fstatat(folder.get(), target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && !S_ISREG(through.st_mode)) {
        OutsideOpen refusal = not_a_regular_file(through.st_mode);
        refusal.unnamed = true;
        return refusal;
      }
      name = target.starts_with('/') ? target : entry.folder + "/" + target;
      continue;
    }
    if (inside_working_directory(folder.get()))
      return refused(links == 0 && !through_a_link(entry.folder) ? OutsideOpen::Refusal::InWorkingDirectory
                                                                 : OutsideOpen::Refusal::LinkIntoWorkingDirectory);
    if (exists && !S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);
    // Without O_NONBLOCK a named pipe put here since the look above would hold the open
    // until a reader comes; the file is emptied only once it is known to be a regular one.
    Descriptor file(::openat(folder.get(), entry.name.c_str(),
                             O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0) {
      const int error = errno;
      if (::fstatat(folder.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISREG(status.st_mode))
        return not_a_regular_file(status.st_mode);
      return failed(error);
    }
    if (::fstat(file.get(), &status) != 0) return failed(errno);
    if (!S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (::ftruncate(file.get(), 0) != 0 || flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      return failed(errno);
    OutsideOpen opened;
    opened.fd = file.release();
    opened.refusal = OutsideOpen::Refusal::None;
    return opened;
  }
}

}  // namespace dosfs
