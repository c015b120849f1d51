#include "driver/runtime_error.h"

namespace korvanel {
namespace {

const char* statement_word(IoStatement statement) {
  switch (statement) {
    case IoStatement::Read: return "READ";
    case IoStatement::Write: return "WRITE";
    case IoStatement::Open: return "OPEN";
    case IoStatement::Close: return "CLOSE";
  }
  return "READ";
}

std::string report_line(int location, int error_number, IoStatement statement,
                        std::string_view unit) {
  return "KORVANEL(" + std::to_string(location) + ") : run-time error F" +
         std::to_string(error_number) + ": " + statement_word(statement) + "(" + std::string(unit) + ")";
}

}  // namespace

RuntimeError::RuntimeError(int location, int error_number, IoStatement statement,
                           std::string_view unit)
    : std::runtime_error(report_line(location, error_number, statement, unit)),
      location_(location),
      error_number_(error_number),
      statement_(statement),
      unit_(unit) {}

std::string RuntimeError::report() const {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) of a "literal" + std::string join.
  std::string text = "\n";
  text += what();
  text += "\n\n";
  return text;
}

}  // namespace korvanel
