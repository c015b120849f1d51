// The x87's extended precision carried out by GNU MPFR, for any processor: a 64-bit
// significand, rounding to nearest with ties to even, and the x87's exponent range
// with its denormals, each operation rounded once as the x87 rounds it. The result of
// an invalid operation (0/0, Inf - Inf, 0 * Inf) is the x87's default NaN, whose
// store is the 4-byte pattern FFC00000; since the import reads no NaN, every NaN it
// meets is that one, and a NaN taking part in an operation gives it again.
#pragma once

#include <mpfr.h>

#include <cstdint>

namespace korvanel {

class MpfrReal {
 public:
  explicit MpfrReal(float value);
  explicit MpfrReal(std::int32_t value);
  MpfrReal(const MpfrReal& other);
  MpfrReal& operator=(const MpfrReal& other);

  friend MpfrReal operator+(const MpfrReal& a, const MpfrReal& b);
  friend MpfrReal operator-(const MpfrReal& a, const MpfrReal& b);
  friend MpfrReal operator*(const MpfrReal& a, const MpfrReal& b);
  friend MpfrReal operator/(const MpfrReal& a, const MpfrReal& b);
  friend bool operator<(const MpfrReal& a, const MpfrReal& b);
  friend bool operator>(const MpfrReal& a, const MpfrReal& b);

  // Rounded to a 4-byte real, as a store does.
  float stored() const;
  // The whole number toward zero.
  MpfrReal truncated() const;
  // A whole number within the 4-byte integer range as that integer.
  std::int32_t whole_number() const;

  static constexpr mpfr_prec_t kSignificandBits = 64;

 private:
  MpfrReal();  // NaN, to be set by an operation
  void attach();

  // The significand lives inside the object (MPFR's custom interface), so that no
  // value allocates.
  static constexpr int kLimbs = (kSignificandBits - 1) / GMP_NUMB_BITS + 1;
  mp_limb_t limbs_[kLimbs];
  mpfr_t value_;
};

}  // namespace korvanel
