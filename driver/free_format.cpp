#include "driver/free_format.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "driver/decimal_real.h"
#include "driver/runtime_error.h"

namespace korvanel {
namespace {

constexpr std::int64_t kLargestInteger = std::numeric_limits<std::int32_t>::max();

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

// Value of a digit of a base up to 36 (0-9, then letters of either case), or 36 for
// a character that is no digit at all.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

template <typename T>
struct Parsed {
  FreeFormatStatus status = FreeFormatStatus::Ok;
  T value{};
};

// Unsigned digits of a base, saturated just above the largest integer so that a long
// run cannot overflow. Empty, or holding a character that is no digit of the base:
// BadCharacter.
Parsed<std::int64_t> parse_unsigned(std::string_view digits, int base) {
  if (digits.empty()) return {FreeFormatStatus::BadCharacter};
  std::int64_t value = 0;
  for (char c : digits) {
    int d = digit_value(c);
    if (d >= base) return {FreeFormatStatus::BadCharacter};
    value = value * base + d;
    if (value > kLargestInteger) value = kLargestInteger + 1;
  }
  return {FreeFormatStatus::Ok, value};
}

// An integer: [sign] decimal digits, or base#digits with a decimal base from 2 to 36
// and no sign anywhere. A bad character is reported before a magnitude that is too
// large. The smallest 4-byte integer is refused as well: the rule is on the magnitude.
Parsed<std::int32_t> parse_integer(std::string_view text) {
  std::size_t hash = text.find('#');
  std::int64_t magnitude = 0;
  bool negative = false;
  if (hash != std::string_view::npos) {
    Parsed<std::int64_t> base = parse_unsigned(text.substr(0, hash), 10);
    if (base.status != FreeFormatStatus::Ok || base.value < 2 || base.value > 36) {
      return {FreeFormatStatus::BadCharacter};
    }
    Parsed<std::int64_t> digits = parse_unsigned(text.substr(hash + 1), static_cast<int>(base.value));
    if (digits.status != FreeFormatStatus::Ok) return {digits.status};
    magnitude = digits.value;
  } else {
    if (!text.empty() && is_sign(text.front())) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    Parsed<std::int64_t> digits = parse_unsigned(text, 10);
    if (digits.status != FreeFormatStatus::Ok) return {digits.status};
    magnitude = digits.value;
  }
  if (magnitude > kLargestInteger) return {FreeFormatStatus::IntegerTooLarge};
  return {FreeFormatStatus::Ok, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

// A real, as driver/decimal_real.h reads it, with at least one digit before any
// exponent. Rounded to the nearest 4-byte real, ties to even; a magnitude that rounds to
// zero keeps its sign, as IEEE conversion does.
Parsed<float> parse_real(std::string_view text) {
  const std::optional<DecimalNumber> number = parse_decimal(text);
  if (!number || !number->has_mantissa_digit) return {FreeFormatStatus::BadCharacter};
  if (above_largest_real(*number)) return {FreeFormatStatus::IntegerTooLarge};
  return {FreeFormatStatus::Ok, nearest_real(*number)};
}

// The base form is an integer form only; a real written that way is refused.
Parsed<float> parse_real_value(std::string_view text) {
  if (text.find('#') != std::string_view::npos) return {FreeFormatStatus::BadCharacter};
  return parse_real(text);
}

FreeFormatStatus store(std::string_view text, const FreeFormatTarget& target) {
  if (auto* integer = std::get_if<std::int32_t*>(&target)) {
    Parsed<std::int32_t> parsed = parse_integer(text);
    if (parsed.status == FreeFormatStatus::Ok) **integer = parsed.value;
    return parsed.status;
  }
  Parsed<float> parsed = parse_real_value(text);
  if (parsed.status == FreeFormatStatus::Ok) *std::get<float*>(target) = parsed.value;
  return parsed.status;
}

}  // namespace

// Lines are taken whole: what follows the record's last value on its line is never
// looked at, and the next record starts on a fresh line.
FreeFormatStatus read_free_format(LineSource& source, std::span<const FreeFormatTarget> targets) {
  std::string line;
  std::size_t position = 0;
  // A comma right after a value (blanks and line ends between them allowed) only
  // separates; any other comma stands for a null value.
  bool after_value = false;
  std::size_t next = 0;

  while (next < targets.size()) {
    if (position >= line.size()) {
      switch (source.next_line(line)) {
        case LineSource::Status::Line: break;
        case LineSource::Status::End: return FreeFormatStatus::EndOfInput;
        case LineSource::Status::Failure: return FreeFormatStatus::ReadFailure;
      }
      position = 0;
      continue;
    }
    const char c = line[position];
    if (is_blank(c)) {
      ++position;
      continue;
    }
    if (c == ',') {
      ++position;
      if (after_value) after_value = false;
      else ++next;  // null value
      continue;
    }
    if (c == '/') return FreeFormatStatus::Ok;

    std::size_t end = position;
    while (end < line.size() && !ends_value(line[end])) ++end;
    std::string_view value = std::string_view(line).substr(position, end - position);
    position = end;
    after_value = true;

    // r*c stands for r copies of c, r* for r null values.
    std::int64_t copies = 1;
    if (std::size_t star = value.find('*'); star != std::string_view::npos) {
      Parsed<std::int64_t> count = parse_unsigned(value.substr(0, star), 10);
      if (count.status != FreeFormatStatus::Ok || count.value == 0) {
        return FreeFormatStatus::BadCharacter;
      }
      if (count.value > kLargestInteger) return FreeFormatStatus::IntegerTooLarge;
      copies = count.value;
      value.remove_prefix(star + 1);
    }
    for (; copies > 0 && next < targets.size(); --copies, ++next) {
      if (value.empty()) continue;  // null value
      FreeFormatStatus status = store(value, targets[next]);
      if (status != FreeFormatStatus::Ok) return status;
    }
  }
  return FreeFormatStatus::Ok;
}

int error_number(FreeFormatStatus status) {
  switch (status) {
    case FreeFormatStatus::Ok: return 0;
    case FreeFormatStatus::EndOfInput: return kEndOfInput;
    case FreeFormatStatus::BadCharacter: return kBadCharacterInNumber;
    case FreeFormatStatus::IntegerTooLarge: return kIntegerTooLarge;
    case FreeFormatStatus::ReadFailure: return kReadFailure;
  }
  return 0;
}

}  // namespace korvanel
