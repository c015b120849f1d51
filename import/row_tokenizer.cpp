#include "import/row_tokenizer.h"

#include <optional>
#include <string>

#include "import/number_field.h"

namespace korvanel {
namespace {

// Columns are numbered from 1. The text is a blank-padded fixed-length buffer, so a
// column past its end is a blank.
char column(std::string_view text, int i) {
  const auto index = static_cast<std::size_t>(i - 1);
  return index < text.size() ? text[index] : ' ';
}

// Columns s to e of the text, both included.
std::string columns(std::string_view text, int s, int e) {
  std::string taken;
  for (int i = s; i <= e; ++i) taken.push_back(column(text, i));
  return taken;
}

}  // namespace

int tokenize_row(std::string_view text, int length, int count, std::span<float> values) {
  int s = 1;  // where the text of the next value begins
  for (int j = 0; j < count; ++j) {
    int f = 0;  // value characters seen
    int e = s;  // the column that ends the value
    for (int i = s; i <= length; ++i) {
      e = i;
      const char c = column(text, i);
      const bool separator = c == ' ' || c == ',';
      if (separator && f > 0) break;
      if (c == ',') {
        // A comma before any value character is dropped from the value text, and so
        // are the blanks before it; blanks after a separator stay in front of the
        // value and count against its 15-character field.
        s = i + 1;
      } else if (c != ' ') {
        ++f;
      }
    }
    if (f == 0) return 1;

    const std::optional<float> value = read_number_field(columns(text, s, e));
    if (!value) return 1;
    values[static_cast<std::size_t>(j)] = *value;
    s = e + 1;
  }
  return 0;
}

}  // namespace korvanel
