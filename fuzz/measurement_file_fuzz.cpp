// The measurement file reader over arbitrary file contents, and the file name question
// over arbitrary keyboard input. It must end, hold at most 100 points, and write
// nothing but its two messages.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "import/measurement_file.h"
#include "tests/support/string_line_source.h"

using namespace korvanel;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool is_row_error_message(const std::string& screen) {
  const std::string start = "\n\nIncorrect data in the row: ";
  return screen.size() == start.size() + 5 && screen.compare(0, start.size(), start) == 0 &&
         screen.back() == '.';
}

void read_points(const std::string& contents) {
  std::ostringstream screen;
  StringLineSource keyboard("");
  Console console(screen, keyboard);
  StringLineSource file(contents);
  MeasurementPointTable table;
  const MeasurementReadResult result = read_measurement_points(file, console, table);
  check(table.points.size() <= kMeasurementPointCapacity);
  for (const MeasurementPoint& p : table.points)
    check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.concentration));
  if (result == MeasurementReadResult::RowError) {
    check(is_row_error_message(screen.str()));
  } else if (!screen.str().empty()) {
    check(screen.str() == "The number of data cannot exceed:  100");
    check(table.points.size() == kMeasurementPointCapacity);
  }
}

void ask_for_name(const std::string& keyboard_text) {
  std::ostringstream screen;
  StringLineSource keyboard(keyboard_text);
  Console console(screen, keyboard);
  const std::optional<std::string> name = measurement_file_name(DomainDescription{}, std::nullopt, console);
  if (!name) return;
  check(!name->empty() && name->size() <= 81);
  check(name->front() != ' ' && name->back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_points(text);
  ask_for_name(text);
  return 0;
}
