// The exponent edit of TRACON.AUX: width 15, 6 significant digits, no digit before
// the point ("    .125000E+02", "   -.100000E-02"). The digits are those of the exact
// value of the 4-byte real, a seventh digit of 5 or more rounding up in magnitude.
#pragma once

#include <string>

namespace korvanel {

inline constexpr std::size_t kExponentFieldWidth = 15;

std::string exponent_edit(float value);

}  // namespace korvanel
