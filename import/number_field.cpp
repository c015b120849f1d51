#include "import/number_field.h"

#include <algorithm>
#include <optional>
#include <string>

#include "driver/decimal_real.h"

namespace korvanel {
namespace {

// The characters of the field that take part in the number: blanks and tabs are
// dropped wherever they stand, and a comma (the separator that ended the value) ends
// the field.
std::string significant_characters(std::string_view value_text) {
  std::string kept;
  for (char c : value_text.substr(0, std::min(value_text.size(), kNumberFieldWidth))) {
    if (c == ',') break;
    if (c == ' ' || c == '\t') continue;
    kept.push_back(c);
  }
  return kept;
}

}  // namespace

std::optional<float> read_number_field(std::string_view value_text) {
  const std::string text = significant_characters(value_text);
  // A field holding nothing, or only a sign, reads as 0 (an unsigned zero).
  if (text.empty() || (text.size() == 1 && (text[0] == '+' || text[0] == '-'))) return 0.0f;

  // "." and "-." are zeros here; blanks after an exponent letter change nothing,
  // since blanks are not looked at. A written minus sign stays on a zero as well
  // ("-0", "-.", "-1E-50").
  const std::optional<DecimalNumber> number = parse_decimal(text);
  if (!number || above_largest_real(*number)) return std::nullopt;
  return nearest_real(*number);
}

}  // namespace korvanel
