// libFuzzer target for the free-format reader. The first byte chooses the record: the
// number of targets (0 to 6, low three bits) and the line at which the input fails to
// read (high bits, 0 for never); the second byte chooses integer or real for each
// target. The rest is the text, read record after record until the input ends or a
// read fails. Beyond memory safety the reader must keep every real finite and give
// only the statuses it declares.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/free_format.h"
#include "driver/line_source.h"
#include "tests/support/string_line_source.h"

namespace {

class FailingLineSource : public korvanel::LineSource {
 public:
  FailingLineSource(std::string text, int failing_line) : lines_(std::move(text)), failing_line_(failing_line) {}
  Status next_line(std::string& line) override {
    if (++line_number_ == failing_line_) return Status::Failure;
    return lines_.next_line(line);
  }

 private:
  korvanel::StringLineSource lines_;
  int failing_line_;
  int line_number_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = (data[0] & 7) % 7;
  const int failing_line = data[0] >> 3;
  const std::uint8_t kinds = data[1];
  FailingLineSource source(std::string(reinterpret_cast<const char*>(data + 2), size - 2), failing_line);

  std::int32_t integers[6] = {};
  float reals[6] = {};
  std::vector<korvanel::FreeFormatTarget> targets;
  for (std::size_t k = 0; k < count; ++k) {
    if (kinds & (1u << k)) targets.emplace_back(&reals[k]);
    else targets.emplace_back(&integers[k]);
  }

  // Each record of one or more values takes at least one line, so this ends.
  for (;;) {
    korvanel::FreeFormatStatus status = korvanel::read_free_format(source, targets);
    for (float real : reals) {
      if (!std::isfinite(real)) std::abort();
    }
    const int number = korvanel::error_number(status);
    if (status == korvanel::FreeFormatStatus::Ok) {
      if (number != 0) std::abort();
      if (targets.empty()) break;
      continue;
    }
    if (number != 6100 && number != 6101 && number != 6500 && number != 6501) std::abort();
    break;
  }
  return 0;
}
