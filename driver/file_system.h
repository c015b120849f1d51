// The driver's own file operations on DOS names relative to the working directory:
// the existence test and the few files it opens itself. Everything else (deleting,
// renaming, listing) goes through the command interpreter.
//
// DOS names are case-insensitive: a name matches its host file case-insensitively in
// its directory, the exact spelling first; `\` separates directories. Files the driver
// creates get the spelling it names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "driver/line_source.h"

namespace korvanel {

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Each returns false when the operating system refused (a full disk, an I/O error).
  virtual bool write(std::string_view bytes) = 0;
  virtual bool close() = 0;
};

class FileSystem {
 public:
  enum class OpenError { None, Missing, Other };

  virtual ~FileSystem() = default;
  // Yes exactly when a file (not a directory) of that name is there.
  virtual bool exists(std::string_view dos_name) = 0;
  // An existing file, for reading; null with the reason when it cannot be opened.
  virtual std::unique_ptr<LineSource> open_for_reading(std::string_view dos_name,
                                                       OpenError& error) = 0;
  // Created when absent, otherwise rewritten from its start and cut at the end of what
  // is written; null when it cannot be opened for writing.
  virtual std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) = 0;
  virtual bool remove(std::string_view dos_name) = 0;
};

// The working directory of the process, through the POSIX file interface.
std::unique_ptr<FileSystem> make_working_directory_file_system();

}  // namespace korvanel
