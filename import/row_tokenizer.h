// Splits the value part of a point row at blanks and commas and reads the first
// `count` values as 4-byte reals by the number field rule. Only the first `length`
// columns are examined. Each value text starts right after the previous value's
// separator, so blanks skipped before a value count against its 15-character field.
#pragma once

#include <span>
#include <string_view>

namespace korvanel {

// Returns the error flag: 0 when all `count` values were read, 1 when one is missing
// or cannot be read (the values read before it are in place). `values` holds at least
// `count` elements.
int tokenize_row(std::string_view text, int length, int count, std::span<float> values);

}  // namespace korvanel
