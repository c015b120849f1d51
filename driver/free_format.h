// The free-format (list-directed) read of numeric records: the route prompt,
// DOMAIN.AUX and IZVOR.AUX.
//
// Values are separated by blanks, tabs or a comma; a line end is a separator too, so
// empty lines are skipped and a record may continue on the next line. After the last
// value the record needs, the rest of its line is skipped, so the next record starts
// on a fresh line. A comma with no value before it, and "r*", are null values that
// leave their variable unchanged; a slash ends the record and leaves the remaining
// variables unchanged; "r*c" stands for r copies of c. An integer is an optional sign
// and decimal digits, or base#digits for a base from 2 to 36 (unsigned); it has no
// decimal point and its magnitude is at most 2147483647. A real has an optional sign,
// digits with at most one decimal point, and an optional exponent (E or D, or a sign
// directly followed by digits).
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "driver/line_source.h"

namespace korvanel {

using FreeFormatTarget = std::variant<std::int32_t*, float*>;

enum class FreeFormatStatus {
  Ok,
  EndOfInput,       // the input ended before the record was complete
  BadCharacter,     // a character that does not belong in a number of the kind read
  IntegerTooLarge,  // an integer (or a real) beyond its range
  ReadFailure,      // the line could not be read
};

// Reads one record into the targets, in order. Values already read stay stored when
// the read fails.
FreeFormatStatus read_free_format(LineSource& source, std::span<const FreeFormatTarget> targets);

// The run-time error number for a failed read (6501, 6101, 6100, 6500).
int error_number(FreeFormatStatus status);

}  // namespace korvanel
