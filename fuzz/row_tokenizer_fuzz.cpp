// The row tokenizer and its number field over arbitrary text. The first byte chooses
// how many values are asked for (0 to 3); the rest is the text, all of it examined.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/number_field.h"
#include "import/row_tokenizer.h"

using namespace korvanel;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool in_range(float v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int count = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::array<float, 3> values{};
  const int flag = tokenize_row(text, static_cast<int>(text.size()), count, values);
  check(flag == 0 || flag == 1);
  if (count == 0) check(flag == 0);
  if (flag == 0)
    for (int j = 0; j < count; ++j) check(in_range(values[j]));
  std::array<float, 3> again{};
  check(tokenize_row(text, static_cast<int>(text.size()), count, again) == flag);
  if (flag == 0) check(std::equal(values.begin(), values.begin() + count, again.begin()));

  // The field looks at its first 15 characters only.
  const std::optional<float> value = read_number_field(text);
  if (value) check(in_range(*value));
  check(read_number_field(std::string_view(text).substr(0, kNumberFieldWidth)) == value);
  return 0;
}
