#include "driver/working_directory.h"

#include <filesystem>

#include "dosfs/file_descriptors.h"
#include "dosfs/file_identity.h"
#include "dosfs/folder_files.h"

namespace korvanel {
namespace {

// The bytes of an open file descriptor. A read failure of the operating system fails
// the line being read.
class DescriptorBytes : public ByteSource {
 public:
  explicit DescriptorBytes(int fd) : fd_(fd) {}
  ~DescriptorBytes() override { dosfs::close_file(fd_); }

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override { return dosfs::read_some(fd_, buffer, capacity); }

 private:
  int fd_;
};

class DescriptorOutputFile : public OutputFile {
 public:
  explicit DescriptorOutputFile(int fd) : fd_(fd) {}
  ~DescriptorOutputFile() override {
    if (fd_ >= 0) dosfs::close_file(fd_);
  }

  bool write(std::string_view bytes) override { return dosfs::write_whole(fd_, bytes); }

  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    return dosfs::close_file(fd);
  }

 private:
  int fd_;
};

}  // namespace

bool WorkingDirectoryFileSystem::exists(std::string_view dos_name) {
  // The same test as the interpreter's IF EXIST, so that both see the same files.
  return directories_.find_file(".", dos_name).has_value();
}

std::unique_ptr<LineSource> WorkingDirectoryFileSystem::open_for_reading(std::string_view dos_name,
                                                                         OpenError& error) {
  auto found = directories_.find_existing(".", dos_name);
  if (!found) {
    error = OpenError::Missing;
    return nullptr;
  }
  // Only a regular file is read (a folder, a FIFO, a device, a broken link cannot be
  // opened), and the open never waits.
  const dosfs::ReadOpen opened = dosfs::open_regular_for_reading(*found);
  if (opened.fd < 0) {
    error = opened.missing ? OpenError::Missing : OpenError::Other;
    return nullptr;
  }
  error = OpenError::None;
  return std::make_unique<LineSource>(std::make_unique<DescriptorBytes>(opened.fd));
}

std::unique_ptr<OutputFile> WorkingDirectoryFileSystem::create_for_writing(std::string_view dos_name) {
  // A regular file of the folder, or a new one; never through a link out of the folder.
  const int fd = dosfs::open_regular_for_writing(directories_.host_path(".", dos_name), /*append=*/false);
  directories_.note_change();
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorOutputFile>(fd);
}

bool WorkingDirectoryFileSystem::remove(std::string_view dos_name) {
  auto found = directories_.find_existing(".", dos_name);
  const bool removed = found && dosfs::remove_entry(*found);
  directories_.note_change();
  return removed;
}

std::unique_ptr<FileSystem> make_working_directory_file_system() {
  return std::make_unique<WorkingDirectoryFileSystem>();
}

}  // namespace korvanel
