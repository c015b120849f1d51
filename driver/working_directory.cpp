// The working directory through the POSIX file interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/file_system.h"
#include "interp/dos_names.h"
#include "interp/folder_files.h"

namespace korvanel {
namespace {

// The bytes of an open file descriptor. A read failure of the operating system fails
// the line being read.
class DescriptorBytes : public ByteSource {
 public:
  explicit DescriptorBytes(int fd) : fd_(fd) {}
  ~DescriptorBytes() override { ::close(fd_); }

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_;
};

class DescriptorOutputFile : public OutputFile {
 public:
  explicit DescriptorOutputFile(int fd) : fd_(fd) {}
  ~DescriptorOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool names_directory(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class WorkingDirectoryFileSystem : public FileSystem {
 public:
  bool exists(std::string_view dos_name) override {
    auto found = kcmd::find_existing(".", dos_name);
    return found && !names_directory(*found);
  }

  std::unique_ptr<LineSource> open_for_reading(std::string_view dos_name, OpenError& error) override {
    auto found = kcmd::find_existing(".", dos_name);
    if (!found) {
      error = OpenError::Missing;
      return nullptr;
    }
    // Only a regular file is read (a folder, a FIFO, a device, a broken link cannot be
    // opened), and the open never waits.
    const kcmd::ReadOpen opened = kcmd::open_regular_for_reading(*found);
    if (opened.fd < 0) {
      error = opened.missing ? OpenError::Missing : OpenError::Other;
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<LineSource>(std::make_unique<DescriptorBytes>(opened.fd));
  }

  std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) override {
    // A regular file of the folder, or a new one; never through a link out of the folder.
    const int fd = kcmd::open_regular_for_writing(kcmd::host_path(".", dos_name), /*append=*/false);
    kcmd::note_directory_change();
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorOutputFile>(fd);
  }

  bool remove(std::string_view dos_name) override {
    auto found = kcmd::find_existing(".", dos_name);
    const bool removed = found && ::unlink(found->c_str()) == 0;
    kcmd::note_directory_change();
    return removed;
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_working_directory_file_system() {
  return std::make_unique<WorkingDirectoryFileSystem>();
}

}  // namespace korvanel
