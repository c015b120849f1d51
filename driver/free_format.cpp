#include "driver/free_format.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "driver/decimal_real.h"
#include "driver/runtime_error.h"

namespace korvanel {
namespace {

constexpr std::int64_t kLargestInteger = std::numeric_limits<std::int32_t>::max();

// A written exponent beyond this is held at it: no line is long enough for its digits
// to bring the value back into range.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 50;

// Significant digits kept of a real: far more than the 113 that the exact decimal of a
// halfway point between two 4-byte reals can have. Those beyond count only by whether
// one of them is not 0.
constexpr std::size_t kSignificantDigitsKept = 200;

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

// A value is taken a character at a time, as it streams in, and only what decides its
// reading is kept: so no value, however long, takes more memory than a few hundred
// digits, and a character that cannot belong in the value is noticed when it arrives.

// Unsigned digits of a base, saturated just above the largest integer so that a long
// run cannot overflow.
class UnsignedDigits {
 public:
  explicit UnsignedDigits(int base) : base_(base) {}
  // False for a character that is no digit of the base.
  bool take(char c) {
    const int d = digit_value(c);
    if (d >= base_) return false;
    value_ = std::min(value_ * base_ + d, kLargestInteger + 1);
    any_ = true;
    return true;
  }
  bool any() const { return any_; }
  std::int64_t value() const { return value_; }

 private:
  int base_;
  std::int64_t value_ = 0;
  bool any_ = false;
};

// An integer: [sign] decimal digits, or base#digits with a decimal base from 2 to 36
// and no sign anywhere. A bad character is reported before a magnitude that is too
// large. The smallest 4-byte integer is refused as well: the rule is on the magnitude.
class IntegerScan {
 public:
  // False once the characters taken can no longer be an integer.
  bool take(char c) {
    if (bad_) return false;
    if (c == '#' && !after_hash_ && !signed_ && digits_.any()) {
      const std::int64_t base = digits_.value();
      if (base < 2 || base > 36) return fail();
      after_hash_ = true;
      digits_ = UnsignedDigits(static_cast<int>(base));
      return true;
    }
    if (is_sign(c) && !started_) {
      signed_ = true;
      negative_ = c == '-';
      started_ = true;
      return true;
    }
    started_ = true;
    return digits_.take(c) || fail();
  }
  Parsed<std::int32_t> result() const {
    if (bad_ || !digits_.any()) return {FreeFormatStatus::BadCharacter};
    const std::int64_t magnitude = digits_.value();
    if (magnitude > kLargestInteger) return {FreeFormatStatus::IntegerTooLarge};
    return {FreeFormatStatus::Ok, static_cast<std::int32_t>(negative_ ? -magnitude : magnitude)};
  }

 private:
  bool fail() {
    bad_ = true;
    return false;
  }
  UnsignedDigits digits_{10};
  bool started_ = false;
  bool signed_ = false;
  bool negative_ = false;
  bool after_hash_ = false;
  bool bad_ = false;
};

// A real: [sign] digits with at most one decimal point (at least one digit), then an
// optional exponent written as E, e, D or d with an optional sign and digits, or as a
// sign directly followed by digits. The base form is an integer form only.
class RealScan {
 public:
  bool take(char c) {
    switch (part_) {
      case Part::Start:
        part_ = Part::Mantissa;
        if (is_sign(c)) {
          negative_ = c == '-';
          return true;
        }
        return take_mantissa(c);
      case Part::Mantissa:
        return take_mantissa(c);
      case Part::ExponentMark:
        if (is_sign(c)) {
          part_ = Part::ExponentSign;
          exponent_negative_ = c == '-';
          return true;
        }
        return take_exponent_digit(c);
      case Part::ExponentSign:
      case Part::ExponentDigits:
        return take_exponent_digit(c);
      case Part::Bad:
        break;
    }
    return false;
  }

  Parsed<float> result() const {
    if (part_ == Part::Bad || !any_digit_ ||
        (part_ != Part::Mantissa && part_ != Part::ExponentDigits))
      return {FreeFormatStatus::BadCharacter};
    DecimalNumber number;
    number.negative = negative_;
    number.has_mantissa_digit = true;
    number.digits = kept_;
    // Digits beyond those kept stand for a 1 behind them when one of them is not 0.
    if (nonzero_beyond_kept_) number.digits.push_back('1');
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    const std::int64_t written = exponent_negative_ ? -written_exponent_ : written_exponent_;
    // 0.digits x 10^exponent.
    number.exponent = number.digits.empty() ? 0 : significant_digits_ - fraction_digits_ + written;
    if (above_largest_real(number)) return {FreeFormatStatus::IntegerTooLarge};
    return {FreeFormatStatus::Ok, nearest_real(number)};
  }

 private:
  enum class Part { Start, Mantissa, ExponentMark, ExponentSign, ExponentDigits, Bad };

  bool take_mantissa(char c) {
    if (is_digit(c)) {
      any_digit_ = true;
      if (point_) ++fraction_digits_;
      if (c == '0' && significant_digits_ == 0) return true;  // a leading zero
      ++significant_digits_;
      if (kept_.size() < kSignificantDigitsKept) kept_.push_back(c);
      else if (c != '0') nonzero_beyond_kept_ = true;
      return true;
    }
    if (c == '.' && !point_) {
      point_ = true;
      return true;
    }
    if (!any_digit_) return fail();
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      part_ = Part::ExponentMark;
      return true;
    }
    if (is_sign(c)) {
      part_ = Part::ExponentSign;
      exponent_negative_ = c == '-';
      return true;
    }
    return fail();
  }

  bool take_exponent_digit(char c) {
    if (!is_digit(c)) return fail();
    part_ = Part::ExponentDigits;
    written_exponent_ = std::min(written_exponent_ * 10 + (c - '0'), kExponentLimit);
    return true;
  }

  bool fail() {
    part_ = Part::Bad;
    return false;
  }

  Part part_ = Part::Start;
  bool negative_ = false;
  bool any_digit_ = false;
  bool point_ = false;
  std::int64_t fraction_digits_ = 0;     // digits after the point, leading zeros included
  std::int64_t significant_digits_ = 0;  // from the first nonzero digit on
  std::string kept_;                     // the first of them
  bool nonzero_beyond_kept_ = false;
  bool exponent_negative_ = false;
  std::int64_t written_exponent_ = 0;
};

// One value of a record as it streams in: "c", or "r*c" standing for r copies of c
// ("r*" for r null values). Its reading depends on the kinds of the variables it goes
// to, so it is read both as an integer and as a real.
class ValueScan {
 public:
  // `targets` are the variables from the one this value goes to on.
  explicit ValueScan(std::span<const FreeFormatTarget> targets) : targets_(targets) {}

  // Ok while the value can still be read into its variables; otherwise the failure,
  // which no later character can mend.
  FreeFormatStatus take(char c) {
    if (c == '*' && !after_star_) {
      after_star_ = true;
      if (!count_.any() || !count_ok_ || count_.value() == 0) return FreeFormatStatus::BadCharacter;
      if (count_.value() > kLargestInteger) return FreeFormatStatus::IntegerTooLarge;
      copies_ = count_.value();
      integer_ = IntegerScan();
      real_ = RealScan();
      return FreeFormatStatus::Ok;
    }
    if (!after_star_) count_ok_ = count_ok_ && count_.take(c);
    any_after_star_ = after_star_;
    const bool integer_ok = integer_.take(c);
    const bool real_ok = real_.take(c);
    // Bad for every variable it would go to.
    const std::size_t reached = static_cast<std::size_t>(std::min<std::int64_t>(copies_, targets_.size()));
    bool any_left = false;
    for (std::size_t k = 0; k < reached && !any_left; ++k)
      any_left = std::holds_alternative<std::int32_t*>(targets_[k]) ? integer_ok : real_ok;
    return any_left ? FreeFormatStatus::Ok : FreeFormatStatus::BadCharacter;
  }

  // At the end of the value: stores it into its variables, in order, up to the first
  // that refuses it. `stored` says how many variables the value took up.
  FreeFormatStatus finish(std::size_t& stored) {
    stored = static_cast<std::size_t>(std::min<std::int64_t>(copies_, targets_.size()));
    if (after_star_ && !any_after_star_) return FreeFormatStatus::Ok;  // null values
    for (std::size_t k = 0; k < stored; ++k) {
      if (auto* integer = std::get_if<std::int32_t*>(&targets_[k])) {
        const Parsed<std::int32_t> parsed = integer_.result();
        if (parsed.status != FreeFormatStatus::Ok) return parsed.status;
        **integer = parsed.value;
      } else {
        const Parsed<float> parsed = real_.result();
        if (parsed.status != FreeFormatStatus::Ok) return parsed.status;
        *std::get<float*>(targets_[k]) = parsed.value;
      }
    }
    return FreeFormatStatus::Ok;
  }

 private:
  std::span<const FreeFormatTarget> targets_;
  UnsignedDigits count_{10};
  bool count_ok_ = true;
  bool after_star_ = false;
  bool any_after_star_ = false;
  std::int64_t copies_ = 1;
  IntegerScan integer_;
  RealScan real_;
};

}  // namespace

// The record is read a character at a time; after its last value the rest of its line
// is read past unlooked at, so the next record starts on a fresh line.
FreeFormatStatus read_free_format(LineSource& source, std::span<const FreeFormatTarget> targets) {
  if (targets.empty()) return FreeFormatStatus::Ok;
  // A comma right after a value (blanks and line ends between them allowed) only
  // separates; any other comma stands for a null value.
  bool after_value = false;
  std::size_t next = 0;
  char c = 0;
  LineSource::Next coming = source.next_character(c);

  while (next < targets.size()) {
    switch (coming) {
      case LineSource::Next::Character: break;
      case LineSource::Next::LineEnd:
        coming = source.next_character(c);
        continue;
      case LineSource::Next::End: return FreeFormatStatus::EndOfInput;
      case LineSource::Next::Failure: return FreeFormatStatus::ReadFailure;
    }
    if (is_blank(c)) {
      coming = source.next_character(c);
      continue;
    }
    if (c == ',') {
      if (after_value) after_value = false;
      else ++next;  // null value
      coming = source.next_character(c);
      continue;
    }
    if (c == '/') break;

    // A value, up to the blank, tab, comma, slash or line end that ends it.
    ValueScan value(targets.subspan(next));
    do {
      const FreeFormatStatus status = value.take(c);
      if (status != FreeFormatStatus::Ok) return status;
      coming = source.next_character(c);
    } while (coming == LineSource::Next::Character && !ends_value(c));
    if (coming == LineSource::Next::Failure) return FreeFormatStatus::ReadFailure;
    std::size_t taken = 0;
    const FreeFormatStatus status = value.finish(taken);
    if (status != FreeFormatStatus::Ok) return status;
    next += taken;
    after_value = true;
  }
  if (source.skip_rest_of_line() == LineSource::Status::Failure) return FreeFormatStatus::ReadFailure;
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
