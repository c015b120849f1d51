// The file the run trace goes to: created (or emptied) once at the start, each line
// written at once with its line end, so that the trace stands whole up to wherever a
// run ends, and never inherited by the programs the driver starts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace korvanel {

class TraceFile {
 public:
  // Null, with the reason, when the file cannot be opened for writing.
  static std::unique_ptr<TraceFile> open(const std::string& path, std::string& reason);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // A line that cannot be written is lost; the run goes on as it would without a trace.
  void write_line(std::string_view line);

 private:
  explicit TraceFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace korvanel
