// The working directory through the POSIX file interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/file_system.h"
#include "interp/dos_names.h"

namespace korvanel {
namespace {

void cut_at_carriage_return(std::string& line) {
  if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
}

// Lines of an open file descriptor, read in blocks. A read failure of the operating
// system fails the line being read.
class DescriptorLineSource : public LineSource {
 public:
  explicit DescriptorLineSource(int fd) : fd_(fd) {}
  ~DescriptorLineSource() override { ::close(fd_); }

  Status next_line(std::string& line) override {
    // The line is gathered in place: a measurement file may have a thousand of them.
    line.clear();
    bool any = false;
    for (;;) {
      if (position_ == filled_) {
        if (at_end_) break;
        ssize_t n = ::read(fd_, block_, sizeof block_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::Failure;
        if (n == 0) {
          at_end_ = true;
          break;
        }
        position_ = 0;
        filled_ = static_cast<std::size_t>(n);
      }
      any = true;
      const char* start = block_ + position_;
      const char* stop = static_cast<const char*>(std::memchr(start, '\n', filled_ - position_));
      if (stop) {
        line.append(start, stop);
        position_ += static_cast<std::size_t>(stop - start) + 1;
        cut_at_carriage_return(line);
        return Status::Line;
      }
      line.append(start, filled_ - position_);
      position_ = filled_;
    }
    // The end of the file: a last line without a line end still counts.
    if (!any) return Status::End;
    cut_at_carriage_return(line);
    return Status::Line;
  }

 private:
  int fd_;
  char block_[65536];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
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
    const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno == ENOENT ? OpenError::Missing : OpenError::Other;
      return nullptr;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd);
      error = OpenError::Other;
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<DescriptorLineSource>(fd);
  }

  std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) override {
    const std::filesystem::path path = kcmd::host_path(".", dos_name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
