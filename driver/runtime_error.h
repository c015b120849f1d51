// The run-time error report: an input or output step that fails where no step names a
// branch ends the driver at once. Readers and writers throw RuntimeError; only the
// driver's main line catches it, prints the report and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvanel {

enum class IoStatement { Read, Write, Open, Close };

// Error numbers of the run-time report.
inline constexpr int kIntegerTooLarge = 6100;
inline constexpr int kBadCharacterInNumber = 6101;
inline constexpr int kFileToReadMissing = 6416;
// A file to be written that cannot be created or opened, and a write or close that
// fails (a full disk, a read-only file): numbers of our own, in the style of the rest.
inline constexpr int kFileCannotBeCreated = 6420;
// A file that a repeat of the computation cycle depends on being gone is still there
// right after its delete (a read-only folder, another user's file in a shared one):
// our own number too.
inline constexpr int kFileNotDeleted = 6421;
inline constexpr int kReadFailure = 6500;
inline constexpr int kEndOfInput = 6501;
inline constexpr int kWriteFailure = 6502;

// The console's unit name in the report.
inline constexpr const char* kConsoleUnit = "CON";

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int location, int error_number, IoStatement statement, std::string_view unit);

  int location() const { return location_; }
  int error_number() const { return error_number_; }
  IoStatement statement() const { return statement_; }
  const std::string& unit() const { return unit_; }

  // The whole report as it goes to standard error, line ends included:
  // "\nKORVANEL(61) : run-time error F6101: READ(CON)\n\n".
  std::string report() const;

 private:
  int location_;
  int error_number_;
  IoStatement statement_;
  std::string unit_;
};

}  // namespace korvanel
