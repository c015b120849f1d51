#include "dosfs/folder_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace dosfs {
namespace {

// The kernel's own record of an entry, as getdents64 fills the buffer.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace

bool read_folder_entries(const std::filesystem::path& folder, std::size_t folder_size,
                         const std::function<void(const char* name)>& take) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Between glibc's own 32 KiB and 4 MiB: each call reads what fits, so a folder larger
  // than that still comes whole, only in more calls.
  std::vector<char> buffer(std::clamp<std::size_t>(folder_size + 4096, 32768, std::size_t{1} << 22));
  for (;;) {
    const long filled = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    if (filled <= 0) break;  // the end, or a read that failed: the names so far stand
    for (long at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
      take(entry->d_name);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace dosfs
