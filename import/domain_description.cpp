#include "import/domain_description.h"

#include "driver/free_format.h"
#include "driver/file_names.h"
#include "driver/runtime_error.h"

namespace korvanel {
namespace {

constexpr int kOpenLocation = 149;
constexpr int kNameRecordLocation = 150;
constexpr int kRotationRecordLocation = 151;
constexpr int kPivotRecordLocation = 152;
// The close (location 153) of a file that was only read cannot fail here.

[[noreturn]] void fail(int location, int error_number, IoStatement statement) {
  throw RuntimeError(location, error_number, statement, std::string(file_names::kDomain));
}

void read_record(LineSource& file, std::span<const FreeFormatTarget> targets, int location) {
  const FreeFormatStatus status = read_free_format(file, targets);
  if (status != FreeFormatStatus::Ok) fail(location, error_number(status), IoStatement::Read);
}

}  // namespace

DomainDescription read_domain_records(LineSource& file) {
  DomainDescription domain;
  std::string line;
  switch (file.next_line(line)) {
    case LineSource::Status::Line:
      break;
    case LineSource::Status::End:
      fail(kNameRecordLocation, kEndOfInput, IoStatement::Read);
    case LineSource::Status::Failure:
      fail(kNameRecordLocation, kReadFailure, IoStatement::Read);
  }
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
  FileSystem::OpenError error = FileSystem::OpenError::None;
  std::unique_ptr<LineSource> file = files.open_for_reading(file_names::kDomain, error);
  if (!file) {
    // A file that is there but cannot be opened (a directory, no access) is not
    // "missing"; it is reported as a read failure of the open.
    fail(kOpenLocation, error == FileSystem::OpenError::Missing ? kFileToReadMissing : kReadFailure,
         IoStatement::Open);
  }
  return read_domain_records(*file);
}

}  // namespace korvanel
