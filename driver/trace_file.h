// The file the run trace goes to: created (or emptied) once at the start, each line
// written at once with its line end, so that the trace stands whole up to wherever a
// run ends, and never inherited by the programs the driver starts.
//
// Only a regular file outside the working directory is taken. A name in the working
// directory (however it is spelt: a relative name, "..", a symbolic link, a bind mount)
// would be one more file for the package's programs, the wipe and the listings to
// meet, or one of the package's own files; a named pipe without a reader would hold
// the driver before its first step, and a device takes lines that nobody reads.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace korvanel {

class TraceFile {
 public:
  // Null, with the reason, when the file is refused or cannot be opened for writing.
  // A later write failure is told once on `warnings`.
  static std::unique_ptr<TraceFile> open(const std::string& path, std::string& reason,
                                         std::ostream& warnings = std::cerr);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // A line that cannot be written ends the trace: one warning, and the run goes on as
  // it would without a trace.
  void write_line(std::string_view line);

  // For the line a signal handler writes (trace_signals.h).
  int descriptor() const { return descriptor_; }

 private:
  TraceFile(int descriptor, std::string path, std::ostream& warnings)
      : descriptor_(descriptor), path_(std::move(path)), warnings_(warnings) {}
  int descriptor_;
  std::string path_;
  std::ostream& warnings_;
  bool failed_ = false;
};

// The warning of a trace file that cannot be written, line end included.
std::string trace_file_warning(std::string_view path, std::string_view reason);

}  // namespace korvanel
