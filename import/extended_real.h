// The import's extended-precision arithmetic, the same bits on every processor: the
// x87 itself where long double is its format and the build does not ask for MPFR,
// GNU MPFR carrying out the x87's rules everywhere else (import/CMakeLists.txt
// chooses). Both give a value with the operations + - * / of the x87, comparisons,
// stored() (the rounding of a store to a 4-byte real), truncated() and
// whole_number().
#pragma once

#if defined(KORVANEL_EXTENDED_REAL_MPFR)
#include "import/mpfr_real.h"
namespace korvanel {
using ExtendedReal = MpfrReal;
// MPFR keeps its precision itself: nothing to set around a computation.
struct ExtendedPrecisionScope {};
}
#else
#include "import/x87_real.h"
#if !defined(KORVANEL_HAVE_X87_REAL)
#error "long double is not the x87's format here: build with MPFR (KORVANEL_EXTENDED_REAL=MPFR)"
#endif
namespace korvanel {
using ExtendedReal = X87Real;
// Around every computation of the import: the x87 at its full precision.
using ExtendedPrecisionScope = X87FullPrecision;
}
#endif
