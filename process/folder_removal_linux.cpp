// The folder read by getdents64, a system call, where readdir may allocate.
#include "process/folder_removal.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace process {
namespace {

// Removes everything in the folder open as `fd`, and in the folders in it down to
// `depth` more levels.
void remove_contents(int fd, int depth) {
  char buffer[4096];
  long got;
  while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      struct entry_header {
        unsigned long long inode;
        long long offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const entry_header*>(buffer + at);
      at += entry->length;
      const char* name = entry->name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (::unlinkat(fd, name, 0) == 0) continue;
      if (depth == 0) continue;
      const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) continue;
      remove_contents(inner, depth - 1);
      ::close(inner);
      ::unlinkat(fd, name, AT_REMOVEDIR);
    }
  }
}

}  // namespace

void remove_folder_in_signal_handler(const char* folder) {
  if (folder[0] != '/') return;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  remove_contents(fd, 4);
  ::close(fd);
  ::rmdir(folder);
}

}  // namespace process
