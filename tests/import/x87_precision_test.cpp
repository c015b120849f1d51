// The import's x87 arithmetic keeps its 64-bit significand on a thread that began with
// a 53-bit one, as a thread Windows starts does.
#include <gtest/gtest.h>

#include "import/x87_real.h"

#if defined(KORVANEL_HAVE_X87_REAL)
namespace korvanel {
namespace {

constexpr std::uint16_t kDoublePrecision = 0x27F;  // what CreateThread gives

// 1 + 2^-60 - 1: 2^-60 with a 64-bit significand, 0 with a 53-bit one. The inputs are
// volatile so that the compiler cannot work it out beforehand at its own precision.
float small_difference() {
  volatile float one = 1.0f;
  volatile float tiny = 0x1p-60f;
  return ((X87Real(one) + X87Real(tiny)) - X87Real(one)).stored();
}

TEST(X87FullPrecision, SetsTheFullSignificandAndGivesTheControlWordBack) {
  const std::uint16_t original = X87FullPrecision::control_word();
  X87FullPrecision::set_control_word(kDoublePrecision);
  EXPECT_EQ(small_difference(), 0.0f);  // the fault it guards against
  float within = 0;
  {
    const X87FullPrecision full;
    EXPECT_EQ(X87FullPrecision::control_word(), 0x37F);
    within = small_difference();
  }
  const std::uint16_t after = X87FullPrecision::control_word();
  X87FullPrecision::set_control_word(original);
  EXPECT_EQ(within, 0x1p-60f);
  EXPECT_EQ(after, kDoublePrecision);
}

}  // namespace
}  // namespace korvanel
#endif
