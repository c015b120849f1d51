// The x87's extended precision from the processor itself: long double where it is the
// x87's 80-bit format (x86-64 and i386 with GCC or Clang). Each operation is done by
// the x87 under Linux's default control word (64-bit significand, to nearest, every
// exception masked), and a conversion to float is the store instruction's rounding.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))
#define KORVANEL_HAVE_X87_REAL 1

namespace korvanel {

class X87Real {
 public:
  explicit X87Real(float value) : value_(value) {}
  explicit X87Real(std::int32_t value) : value_(value) {}

  friend X87Real operator+(X87Real a, X87Real b) { return X87Real(a.value_ + b.value_, 0); }
  friend X87Real operator-(X87Real a, X87Real b) { return X87Real(a.value_ - b.value_, 0); }
  friend X87Real operator*(X87Real a, X87Real b) { return X87Real(a.value_ * b.value_, 0); }
  friend X87Real operator/(X87Real a, X87Real b) { return X87Real(a.value_ / b.value_, 0); }
  friend bool operator<(X87Real a, X87Real b) { return a.value_ < b.value_; }
  friend bool operator>(X87Real a, X87Real b) { return a.value_ > b.value_; }

  // Rounded to a 4-byte real, as a store does.
  float stored() const { return static_cast<float>(value_); }
  // The whole number toward zero.
  X87Real truncated() const { return X87Real(std::trunc(value_), 0); }
  // A whole number within the 4-byte integer range as that integer.
  std::int32_t whole_number() const { return static_cast<std::int32_t>(value_); }

 private:
  X87Real(long double value, int) : value_(value) {}
  long double value_;
};

// The x87 set to its full 64-bit significand, rounding to nearest, while this lives,
// and given back its control word after. The import computes under it: Linux starts
// every thread so, but a thread that Windows starts (CreateThread) begins with a
// 53-bit significand, which would round every operation as a double does.
class X87FullPrecision {
 public:
  X87FullPrecision() : before_(control_word()) {
    set_control_word(static_cast<std::uint16_t>((before_ & ~0x0F00u) | 0x0300u));
  }
  ~X87FullPrecision() { set_control_word(before_); }
  X87FullPrecision(const X87FullPrecision&) = delete;
  X87FullPrecision& operator=(const X87FullPrecision&) = delete;

  static std::uint16_t control_word() {
    std::uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
  }
  static void set_control_word(std::uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

 private:
  std::uint16_t before_;
};

}  // namespace korvanel

#endif
