/*
 * Carries out the descriptor operations with POSIX system calls and keeps no state of its own. A
 * descriptor from either open goes through reads or writes to the close, or into a stream, whose
 * fclose then closes it too. Failures come back as return values.
 */
#include "dosfs/file_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dosfs {

int open_regular_file(const std::filesystem::path& path, FileAccess access) {
  const int flags = access == FileAccess::Read     ? O_RDONLY
                    : access == FileAccess::Append ? O_WRONLY | O_NOFOLLOW | O_APPEND
                                                   : O_WRONLY | O_NOFOLLOW;
  // Opened with O_NONBLOCK so that a FIFO slipped in after the caller's check cannot
  // make the open wait; the flag is cleared again once the file is known to be a
  // regular one.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  // Asks the open descriptor, not the path, so a rename after the open cannot change the answer.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Emptied only now, not by O_TRUNC in the open, so a refused file keeps its contents.
  if (access == FileAccess::Rewrite && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int create_new_file(const std::filesystem::path& path, bool append) {
  // O_CREAT with O_EXCL tests and creates in one step; even a broken link counts as a taken name.
  const int flags = O_WRONLY | O_NOFOLLOW | (append ? O_APPEND : 0) | O_CREAT | O_EXCL | O_CLOEXEC;
  return ::open(path.c_str(), flags, 0666);
}

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(descriptor, buffer, capacity);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part: if 4 of 10 bytes go, the loop offers the other 6.
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool close_file(int descriptor) { return ::close(descriptor) == 0; }

std::FILE* stream_for_writing(int descriptor, bool append) { return ::fdopen(descriptor, append ? "ab" : "wb"); }

int descriptor_of(std::FILE* stream) { return ::fileno(stream); }

std::FILE* open_null_device_for_writing() { return std::fopen("/dev/null", "wb"); }

}  // namespace dosfs
