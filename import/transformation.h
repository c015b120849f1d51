// Carries the measured points over into the model frame: scaled by F when F lies
// outside the scale band, then turned about the pivot (X0, Y0).
#pragma once

#include "import/import.h"

namespace korvanel {

// The scale band as 4-byte reals: 0x3F7D70A4 (0.99000001) and 0x3F8147AE (1.00999999).
inline constexpr float kScaleBandLow = 0.99f;
inline constexpr float kScaleBandHigh = 1.01f;

// In the import's extended-precision arithmetic (import/extended_real.h).
void transform_points(MeasurementPointTable& table, const DomainDescription& domain);

// The same rules in the extended-precision arithmetic `Real`: each operand is widened
// before it takes part, and a value is rounded to a 4-byte real only where it is
// stored.
template <typename Real>
void transform_points_in(MeasurementPointTable& table, const DomainDescription& domain) {
  const float f = domain.scale_factor;
  // The band is inclusive: an F written as 0.99 or 1.01 counts as 1. The comparisons
  // are made between 4-byte reals, so only these two bit patterns bound it.
  if (f < kScaleBandLow || f > kScaleBandHigh) {
    for (MeasurementPoint& point : table.points) {
      point.x = (Real(f) * Real(point.x)).stored();
      point.y = (Real(f) * Real(point.y)).stored();
    }
  }

  const Real c(domain.rotation_cosine);
  const Real s(domain.rotation_sine);
  const Real x0(domain.pivot_x);
  const Real y0(domain.pivot_y);
  for (MeasurementPoint& point : table.points) {
    // dx and dy are 4-byte working values: rounded when they are stored.
    const float dx = (Real(point.x) - x0).stored();
    const float dy = (Real(point.y) - y0).stored();
    point.x = ((c * Real(dx) + s * Real(dy)) + x0).stored();
    point.y = ((c * Real(dy) - s * Real(dx)) + y0).stored();
  }
}

}  // namespace korvanel
