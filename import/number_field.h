// The number field of a point row value: the first 15 characters of the value text.
// Blanks and tabs are ignored wherever they stand and a comma ends the field; what is
// left is one decimal number (sign, digits with at most one point, an optional
// exponent written with E or D, either case, or as a sign directly followed by
// digits). An empty field reads as 0. The value is rounded to the nearest 4-byte real;
// a magnitude above the largest 4-byte real is refused before it is shortened, and a
// magnitude that rounds to zero reads as 0.
#pragma once

#include <optional>
#include <string_view>

namespace korvanel {

inline constexpr std::size_t kNumberFieldWidth = 15;

// nullopt when the field does not hold a number or the number is beyond the range.
std::optional<float> read_number_field(std::string_view value_text);

}  // namespace korvanel
