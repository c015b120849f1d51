// Decimal numbers read into 4-byte reals: the one conversion behind the free-format
// read and the number field of the measurement rows. Each reader keeps its own rules
// on blanks, separators and empty values; both hand the number's text to this parser
// and round the result here.
//
// The number: an optional sign, digits with at most one decimal point, then an optional
// exponent, written as E, e, D or d with an optional sign and digits, or as a sign
// directly followed by digits. An exponent needs a digit before it and digits of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel {

// The value 0.d1 d2 ... dn x 10^exponent, with d1 and dn not 0; no digits for a zero.
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
  // Whether the text had a digit before its exponent: "." and "-" are numbers only to
  // a reader that takes them for zero.
  bool has_mantissa_digit = false;
};

// The whole text as one number; nullopt when it is not one.
std::optional<DecimalNumber> parse_decimal(std::string_view text);

// Whether the magnitude, as written, is above the largest finite 4-byte real. The
// comparison comes before any rounding, so 3.4028235E38, which would round down to the
// largest real, is above it too.
bool above_largest_real(const DecimalNumber& number);

// The nearest 4-byte real, ties to even, subnormals kept; a magnitude that rounds to
// zero gives a zero with the number's sign, as IEEE conversion does. Only for a number
// that is not above the largest real.
float nearest_real(const DecimalNumber& number);

}  // namespace korvanel
