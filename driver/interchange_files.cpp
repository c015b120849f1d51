#include "driver/interchange_files.h"

#include <string>

#include "driver/runtime_error.h"

namespace korvanel {

bool file_exists(DriverContext& context, std::string_view name) { return context.files.exists(name); }

void conditional_delete(DriverContext& context, std::string_view name) {
  std::string literal = "IF EXIST ";
  literal.append(name).append(" DEL ").append(name);
  run_shell_command(context, command_up_to_nul<38>(literal));
}

void write_package_marker(FileSystem& files, PackageMarkerLocations locations) {
  const std::string unit(file_names::kPackage);
  auto file = files.create_for_writing(file_names::kPackage);
  if (!file) throw RuntimeError(locations.open, kFileCannotBeCreated, IoStatement::Open, unit);
  if (!file->write(kPackageMarkerRecord))
    throw RuntimeError(locations.write, kWriteFailure, IoStatement::Write, unit);
  if (!file->close()) throw RuntimeError(locations.close, kWriteFailure, IoStatement::Close, unit);
}

}  // namespace korvanel
