#include "import/input_file.h"

#include "driver/runtime_error.h"

namespace korvanel {

std::unique_ptr<LineSource> open_for_reading_or_report(FileSystem& files, std::string_view name,
                                                       int open_location) {
  FileSystem::OpenError error = FileSystem::OpenError::None;
  std::unique_ptr<LineSource> file = files.open_for_reading(name, error);
  if (!file) {
    const int error_number = error == FileSystem::OpenError::Missing ? kFileToReadMissing : kReadFailure;
    throw RuntimeError(open_location, error_number, IoStatement::Open, name);
  }
  return file;
}

RuntimeError line_read_error(LineSource::Status status, int location, std::string_view unit) {
  const int error_number = status == LineSource::Status::End ? kEndOfInput : kReadFailure;
  return RuntimeError(location, error_number, IoStatement::Read, unit);
}

}  // namespace korvanel
