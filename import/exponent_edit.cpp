#include "import/exponent_edit.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvanel {
namespace {

constexpr int kDigits = 6;
// ".dddddd" and "E+xx"
constexpr std::size_t kEditedLength = 1 + kDigits + 4;

// Every 4-byte real is M * 2^q with M < 2^24. For q < 0 its exact decimal expansion
// has the significant digits of M * 5^-q, at most log10(2^24 * 5^149) < 112 of them;
// for q >= 0 it is an integer below 2^128, 39 digits at most. Widened to a double
// (exactly) and written with 119 digits after the point, the expansion is complete,
// so its seventh digit is the true one and nothing has been rounded yet.
constexpr int kExactPrecision = 119;

std::string right_aligned(std::string_view text) {
  std::string field(kExponentFieldWidth, ' ');
  field.replace(kExponentFieldWidth - text.size(), text.size(), text);
  return field;
}

}  // namespace

std::string exponent_edit(float value) {
  // Zero of either sign is written without a sign.
  if (value == 0.0f) return right_aligned(".000000E+00");
  // Not met in TRACON.AUX (only points inside the grid are written and every
  // concentration read is finite); written as the Fortran run-time writes them.
  if (std::isnan(value)) return right_aligned("NaN");
  if (std::isinf(value)) return right_aligned(value < 0 ? "-Infinity" : "Infinity");

  // "d.dddddd...e+XX", the exact value of |value|.
  std::array<char, 2 + kExactPrecision + 8> expansion{};
  const auto written =
      std::to_chars(expansion.data(), expansion.data() + expansion.size(),
                    static_cast<double>(std::fabs(value)), std::chars_format::scientific,
                    kExactPrecision);
  // "e", a sign and at least two digits follow the digits.
  const char* exponent_sign = expansion.data() + 2 + kExactPrecision + 1;
  int point_exponent = 0;
  std::from_chars(exponent_sign + 1, written.ptr, point_exponent);
  if (*exponent_sign == '-') point_exponent = -point_exponent;

  // The first six digits, and the seventh deciding: 5 or more rounds the sixth up in
  // magnitude (what the digits after the seventh hold does not matter).
  int leading = expansion[0] - '0';
  for (int k = 2; k < 2 + kDigits - 1; ++k) leading = leading * 10 + (expansion[k] - '0');
  const char seventh = expansion[2 + kDigits - 1];
  int exponent = point_exponent + 1;  // the value is 0.d1...d6 * 10^exponent
  if (seventh >= '5') ++leading;
  if (leading == 1000000) {
    leading = 100000;
    ++exponent;
  }

  // A 4-byte real lies between 1.4E-45 and 3.4E+38, so the exponent of 0.d1...d6
  // runs from -44 to +39: two digits always suffice. The text ".ddddddE+xx" takes
  // the last columns, a minus sign the column before them.
  std::string field(kExponentFieldWidth, ' ');
  char* text = field.data() + kExponentFieldWidth - kEditedLength;
  if (value < 0) text[-1] = '-';
  text[0] = '.';
  for (int k = kDigits; k >= 1; --k, leading /= 10) text[k] = static_cast<char>('0' + leading % 10);
  const int magnitude = std::abs(exponent);
  text[7] = 'E';
  text[8] = exponent < 0 ? '-' : '+';
  text[9] = static_cast<char>('0' + magnitude / 10);
  text[10] = static_cast<char>('0' + magnitude % 10);
  return field;
}

}  // namespace korvanel
