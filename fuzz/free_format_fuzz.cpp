// libFuzzer target for the free-format reader. The first byte chooses the record: the
// number of targets (0 to 6, low three bits) and the line at which the input fails to
// read (high bits, 0 for never); the second byte chooses integer or real for each
// target. The rest is the text, read record after record until the input ends or a
// read fails. Beyond memory safety the reader must keep every real finite and give
// only the statuses it declares.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/free_format.h"
#include "driver/line_source.h"
#include "tests/support/string_line_source.h"

namespace {

// The bytes of the text up to the start of line `failing_line` (1 for the first; 0
// for never), then a read failure.
class FailingBytes : public korvanel::ByteSource {
 public:
  FailingBytes(std::string text, int failing_line) : text_(std::move(text)) {
    if (failing_line <= 0) return;
    std::size_t start = 0;
    for (int line = 1; line < failing_line && start <= text_.size(); ++line) {
      const std::size_t line_feed = text_.find('\n', start);
      start = line_feed == std::string::npos ? text_.size() + 1 : line_feed + 1;
    }
    if (start <= text_.size()) failing_at_ = start;
  }
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    const std::size_t stop = std::min(failing_at_, text_.size());
    if (position_ == failing_at_) return -1;
    const std::size_t n = std::min(capacity, stop - position_);
    std::copy_n(text_.data() + position_, n, buffer);
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  std::size_t failing_at_ = std::string::npos;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = (data[0] & 7) % 7;
  const int failing_line = data[0] >> 3;
  const std::uint8_t kinds = data[1];
  korvanel::LineSource source(
      std::make_unique<FailingBytes>(std::string(reinterpret_cast<const char*>(data + 2), size - 2), failing_line));

  std::int32_t integers[6] = {};
  float reals[6] = {};
  std::vector<korvanel::FreeFormatTarget> targets;
  for (std::size_t k = 0; k < count; ++k) {
    if (kinds & (1u << k)) targets.emplace_back(&reals[k]);
    else targets.emplace_back(&integers[k]);
  }

  // Each record of one or more values takes at least one character, so this ends.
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
