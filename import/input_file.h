// The interchange files the import reads, DOMAIN.AUX and IZVOR.AUX: opened, or the
// run-time error of the open reported for the file; and the run-time error of a line
// read that found no line, in the files and at the console alike.
#pragma once

#include <memory>
#include <string_view>

#include "driver/file_system.h"
#include "driver/line_source.h"
#include "driver/runtime_error.h"

namespace korvanel {

// The open file. A missing file is reported at `open_location` as the file to be read
// missing (6416); one that is there but cannot be opened (a directory, no access) is not
// "missing", and is reported as a read failure of the open (6500).
std::unique_ptr<LineSource> open_for_reading_or_report(FileSystem& files, std::string_view name,
                                                       int open_location);

// The report of a read at `location` of `unit` whose line read found no line: the end
// of the input (6501) or a failed read (6500). Not for Status::Line.
RuntimeError line_read_error(LineSource::Status status, int location, std::string_view unit);

}  // namespace korvanel
