#include "import/mpfr_real.h"

#include <bit>

namespace korvanel {
namespace {

// The x87's exponent range in MPFR's terms (a value is 0.1b... x 2^e): the largest
// finite value is just below 2^16384, the smallest denormal is 2^-16445. With the
// significand's 64 bits, mpfr_subnormalize then rounds what lies below 2^-16382 to
// the denormals' coarser steps, as the x87 does. MPFR keeps the range per thread.
constexpr mpfr_exp_t kX87MinExponent = -16444;
constexpr mpfr_exp_t kX87MaxExponent = 16384;

void use_x87_exponent_range() {
  thread_local const bool set = [] {
    mpfr_set_emin(kX87MinExponent);
    mpfr_set_emax(kX87MaxExponent);
    return true;
  }();
  (void)set;
}

constexpr std::uint32_t kX87DefaultNanPattern = 0xFFC00000U;

}  // namespace

void MpfrReal::attach() {
  mpfr_custom_init(limbs_, kSignificandBits);
  mpfr_custom_init_set(value_, MPFR_NAN_KIND, 0, kSignificandBits, limbs_);
}

MpfrReal::MpfrReal() {
  use_x87_exponent_range();
  attach();
}

// Every 4-byte real and every 4-byte integer is exact in 64 bits.
MpfrReal::MpfrReal(float value) : MpfrReal() { mpfr_set_flt(value_, value, MPFR_RNDN); }
MpfrReal::MpfrReal(std::int32_t value) : MpfrReal() { mpfr_set_si(value_, value, MPFR_RNDN); }

MpfrReal::MpfrReal(const MpfrReal& other) : MpfrReal() { mpfr_set(value_, other.value_, MPFR_RNDN); }

MpfrReal& MpfrReal::operator=(const MpfrReal& other) {
  mpfr_set(value_, other.value_, MPFR_RNDN);
  return *this;
}

#define KORVANEL_MPFR_OPERATION(symbol, function)                      \
  MpfrReal operator symbol(const MpfrReal& a, const MpfrReal& b) {     \
    MpfrReal result;                                                   \
    const int rounding = function(result.value_, a.value_, b.value_, MPFR_RNDN); \
    mpfr_subnormalize(result.value_, rounding, MPFR_RNDN);             \
    return result;                                                     \
  }
KORVANEL_MPFR_OPERATION(+, mpfr_add)
KORVANEL_MPFR_OPERATION(-, mpfr_sub)
KORVANEL_MPFR_OPERATION(*, mpfr_mul)
KORVANEL_MPFR_OPERATION(/, mpfr_div)
#undef KORVANEL_MPFR_OPERATION

bool operator<(const MpfrReal& a, const MpfrReal& b) { return mpfr_less_p(a.value_, b.value_) != 0; }
bool operator>(const MpfrReal& a, const MpfrReal& b) { return mpfr_greater_p(a.value_, b.value_) != 0; }

float MpfrReal::stored() const {
  if (mpfr_nan_p(value_)) return std::bit_cast<float>(kX87DefaultNanPattern);
  return mpfr_get_flt(value_, MPFR_RNDN);
}

MpfrReal MpfrReal::truncated() const {
  MpfrReal result;
  mpfr_trunc(result.value_, value_);
  return result;
}

std::int32_t MpfrReal::whole_number() const {
  return static_cast<std::int32_t>(mpfr_get_si(value_, MPFR_RNDZ));
}

}  // namespace korvanel
