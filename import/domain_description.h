// DOMAIN.AUX, the domain preparation's description of the new model domain: the
// measurement file name and the parameters that carry the measured coordinates over
// into the model frame. Only its first three records are read:
//   1  the first 30 characters of the line: the measurement file name
//   2  free-format: two domain integers (not used), C, S, F
//   3  free-format: X0, a middle pivot value (not used), Y0
#pragma once

#include "driver/file_system.h"
#include "driver/line_source.h"
#include "import/import.h"

namespace korvanel {

inline constexpr std::size_t kMeasurementFileNameLength = 30;

// Opens, reads and closes DOMAIN.AUX. Every failure (a missing file, a missing record,
// a value that is not a number of its kind) is a RuntimeError for DOMAIN.AUX.
DomainDescription read_domain_description(FileSystem& files);

// The three records from an open DOMAIN.AUX.
DomainDescription read_domain_records(LineSource& file);

}  // namespace korvanel
