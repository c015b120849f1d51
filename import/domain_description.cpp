#include "import/domain_description.h"

#include "driver/free_format.h"
#include "driver/file_names.h"
#include "driver/runtime_error.h"
#include "import/input_file.h"

namespace korvanel {
namespace {

constexpr int kOpenLocation = 149;
constexpr int kNameRecordLocation = 150;
constexpr int kRotationRecordLocation = 151;
constexpr int kPivotRecordLocation = 152;
// The close (location 153) of a file that was only read cannot fail here.

void read_record(LineSource& file, std::span<const FreeFormatTarget> targets, int location) {
  const FreeFormatStatus status = read_free_format(file, targets);
  if (status != FreeFormatStatus::Ok)
    throw RuntimeError(location, error_number(status), IoStatement::Read, file_names::kDomain);
}

}  // namespace

DomainDescription read_domain_records(LineSource& file) {
  DomainDescription domain;
  std::string line;
  if (const LineSource::Status status = file.next_line(line, kMeasurementFileNameLength);
      status != LineSource::Status::Line)
    throw line_read_error(status, kNameRecordLocation, file_names::kDomain);
  domain.measurement_file_name = fixed_field(line, kMeasurementFileNameLength);

  const FreeFormatTarget rotation[] = {&domain.first_domain_integer, &domain.second_domain_integer,
                                       &domain.rotation_cosine, &domain.rotation_sine,
                                       &domain.scale_factor};
  read_record(file, rotation, kRotationRecordLocation);
  const FreeFormatTarget pivot[] = {&domain.pivot_x, &domain.middle_pivot_value, &domain.pivot_y};
  read_record(file, pivot, kPivotRecordLocation);
  return domain;
}

DomainDescription read_domain_description(FileSystem& files) {
  return read_domain_records(*open_for_reading_or_report(files, file_names::kDomain, kOpenLocation));
}

}  // namespace korvanel
