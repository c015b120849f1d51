#include "import/number_field.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace korvanel {
namespace {

// The largest 4-byte real, 0x7F7FFFFF, written out exactly: (2 - 2^-23) * 2^127 is
// the 39-digit integer 340282346638528859811704183484516925440. A value is compared
// with it as written, before any rounding, so 3.4028235E38 (which a rounding read
// would take for this very value) is already out of range.
constexpr std::string_view kLargestRealDigits = "340282346638528859811704183484516925440";
constexpr int kLargestRealDecimalExponent = 39;  // 0.340282... * 10^39

// Far beyond what a 4-byte real can hold either way; larger exponents only need to
// stay comparable, so they are held at this bound while the digits are gathered.
constexpr std::int64_t kExponentBound = 100000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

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

// The decimal number 0.d1d2...dn * 10^exponent with d1 not 0 (digits empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

std::optional<Decimal> parse_decimal(std::string_view text) {
  Decimal number;
  std::size_t i = 0;
  if (i < text.size() && is_sign(text[i])) number.negative = text[i++] == '-';

  bool seen_point = false;
  bool seen_mantissa_digit = false;
  std::int64_t point_position = 0;  // digits of `number.digits` before the point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      seen_mantissa_digit = true;
      if (number.digits.empty() && c == '0') {
        // A leading zero after the point shifts the value one place down.
        if (seen_point) --point_position;
        continue;
      }
      number.digits.push_back(c);
      if (!seen_point) ++point_position;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }

  std::int64_t written_exponent = 0;
  if (i < text.size()) {
    // The exponent: a letter with an optional sign, or a sign alone, then digits.
    // Either form needs mantissa digits in front of it and digits of its own, so
    // "E3", "+-1" and "1.5E" are no numbers; blanks after the letter change nothing,
    // since blanks are not looked at.
    if (!seen_mantissa_digit) return std::nullopt;
    if (is_exponent_letter(text[i])) ++i;
    else if (!is_sign(text[i])) return std::nullopt;
    bool negative_exponent = false;
    if (i < text.size() && is_sign(text[i])) negative_exponent = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return std::nullopt;
      written_exponent = std::min(written_exponent * 10 + (text[i] - '0'), kExponentBound);
    }
    if (negative_exponent) written_exponent = -written_exponent;
  }

  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  number.exponent = number.digits.empty() ? 0 : point_position + written_exponent;
  return number;
}

bool exceeds_largest_real(const Decimal& number) {
  if (number.digits.empty()) return false;
  if (number.exponent != kLargestRealDecimalExponent) {
    return number.exponent > kLargestRealDecimalExponent;
  }
  // Same number of integer digits: compare digit by digit. The field holds at most
  // 15 digits, so the digits never run past those of the largest real.
  std::string padded = number.digits;
  padded.resize(kLargestRealDigits.size(), '0');
  return padded > kLargestRealDigits;
}

// The nearest 4-byte real, ties to even; strtof rounds correctly and keeps what lies
// in the subnormal range. The text has no decimal point, so the locale plays no part.
float nearest_real(const Decimal& number) {
  const auto digit_count = static_cast<std::int64_t>(number.digits.size());
  const std::string text =
      number.digits + "e" + std::to_string(number.exponent - digit_count);
  const int saved_errno = errno;
  const float magnitude = std::strtof(text.c_str(), nullptr);
  errno = saved_errno;
  return magnitude;
}

}  // namespace

std::optional<float> read_number_field(std::string_view value_text) {
  const std::string text = significant_characters(value_text);
  // A field holding nothing, or only a sign, reads as 0 (an unsigned zero).
  if (text.empty() || (text.size() == 1 && is_sign(text[0]))) return 0.0f;

  const std::optional<Decimal> number = parse_decimal(text);
  if (!number) return std::nullopt;
  if (exceeds_largest_real(*number)) return std::nullopt;

  // Far below the smallest subnormal (about 1.4E-45): rounds to zero.
  constexpr std::int64_t kBelowEveryReal = -50;
  float magnitude = 0.0f;
  if (!number->digits.empty() && number->exponent > kBelowEveryReal) {
    magnitude = nearest_real(*number);
  }
  // A written minus sign stays on a zero as well ("-0", "-.", "-1E-50").
  return number->negative ? -magnitude : magnitude;
}

}  // namespace korvanel
