// The working directory of the process as the driver's file system, through dosfs's
// safe opens and open files. It owns the run's view of the folders
// (dosfs::DirectoryState), which it lends to the built-in interpreter, so that the
// driver's existence tests and the interpreter's IF EXIST and DEL see the same files
// and a folder is read once a run.
#pragma once

#include "driver/file_system.h"
#include "dosfs/directory_state.h"

namespace korvanel {

class WorkingDirectoryFileSystem : public FileSystem {
 public:
  bool exists(std::string_view dos_name) override;
  std::unique_ptr<LineSource> open_for_reading(std::string_view dos_name, OpenError& error) override;
  std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) override;
  bool remove(std::string_view dos_name) override;

  dosfs::DirectoryState& directories() { return directories_; }

 private:
  dosfs::DirectoryState directories_;
};

}  // namespace korvanel
