// The source grid reader over arbitrary IZVOR.AUX contents. It must end, however large
// NX and NY are, and fail only with the reports of record 2 and the code groups.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/runtime_error.h"
#include "import/grid_reader.h"
#include "tests/support/string_line_source.h"

using namespace korvanel;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringLineSource file(std::string(reinterpret_cast<const char*>(data), size));
  try {
    read_source_grid_records(file);
  } catch (const RuntimeError& error) {
    check(error.unit() == "IZVOR.AUX" && error.statement() == IoStatement::Read);
    check(error.location() == 214 || error.location() == 216);
    const int n = error.error_number();
    check(n == kIntegerTooLarge || n == kBadCharacterInNumber || n == kEndOfInput);
    if (error.location() == 216) check(n == kBadCharacterInNumber || n == kEndOfInput);
  }
  return 0;
}
