#include "driver/decimal_real.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace korvanel {
namespace {

// The largest finite 4-byte real, 0x7F7FFFFF = (2 - 2^-23) x 2^127, written out in
// full: 340282346638528859811704183484516925440, here without its trailing zero.
constexpr std::string_view kLargestRealDigits = "34028234663852885981170418348451692544";
constexpr std::int64_t kLargestRealExponent = 39;  // 0.340282... x 10^39

// A written exponent beyond this is held at it: no line is long enough for its digits
// to bring the value back into range, and the sums stay far from overflowing.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 50;

// Below 10^-50 every magnitude rounds to zero: the smallest subnormal is about 1.4E-45.
constexpr std::int64_t kBelowEveryReal = -50;

// Far more than the 113 significant digits that the exact decimal of a halfway point
// between two 4-byte reals can have.
constexpr std::size_t kSignificantDigitsKept = 200;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace

std::optional<DecimalNumber> parse_decimal(std::string_view text) {
  DecimalNumber number;
  std::size_t i = 0;
  if (i < text.size() && is_sign(text[i])) number.negative = text[i++] == '-';

  bool seen_point = false;
  // The exponent of 0.digits as gathered so far: one up for every significant digit
  // before the point, one down for every zero after the point and before the first
  // significant digit.
  std::int64_t point_position = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      number.has_mantissa_digit = true;
      if (number.digits.empty() && c == '0') {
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
    // "E3", "+-1" and "1.5E" are no numbers.
    if (!number.has_mantissa_digit) return std::nullopt;
    if (is_exponent_letter(text[i])) ++i;
    else if (!is_sign(text[i])) return std::nullopt;
    bool negative_exponent = false;
    if (i < text.size() && is_sign(text[i])) negative_exponent = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return std::nullopt;
      written_exponent = std::min(written_exponent * 10 + (text[i] - '0'), kExponentLimit);
    }
    if (negative_exponent) written_exponent = -written_exponent;
  }

  // Trailing zeros only fill places that point_position already counts.
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  number.exponent = number.digits.empty() ? 0 : point_position + written_exponent;
  return number;
}

bool above_largest_real(const DecimalNumber& number) {
  if (number.digits.empty()) return false;
  if (number.exponent != kLargestRealExponent) return number.exponent > kLargestRealExponent;
  // Same number of integer digits, neither with trailing zeros: digit by digit, and of
  // two that agree as far as the shorter goes, the longer is the larger.
  return std::string_view(number.digits).compare(kLargestRealDigits) > 0;
}

float nearest_real(const DecimalNumber& number) {
  const float zero = number.negative ? -0.0f : 0.0f;
  if (number.digits.empty() || number.exponent <= kBelowEveryReal) return zero;
  // Digits beyond those a 4-byte real can tell apart are cut and stand for a 1 just
  // behind the kept ones (they are not all zero), so that a value a little above a
  // halfway point between two reals still rounds up.
  std::string digits = number.digits.substr(0, std::min(number.digits.size(), kSignificantDigitsKept));
  if (number.digits.size() > kSignificantDigitsKept) digits.push_back('1');
  // digits x 10^(exponent - count) in the form from_chars reads; it rounds correctly,
  // ties to even, and knows no locale.
  std::string text = digits;
  text += 'e';
  text += std::to_string(number.exponent - static_cast<std::int64_t>(digits.size()));
  float magnitude = 0.0f;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::scientific);
  // The range was checked before, so this can only be a value that rounds to zero.
  if (error == std::errc::result_out_of_range) return zero;
  return number.negative ? -magnitude : magnitude;
}

}  // namespace korvanel
