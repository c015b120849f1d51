#include "import/transformation.h"

#include <limits>

namespace korvanel {
namespace {

// The measurement import computes in x87 extended precision and rounds to a 4-byte
// real only where a value is stored; each operand is widened before it takes part,
// and the only narrowing casts are the stores.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the measurement import needs the x87 extended format");

Extended widened(float value) { return static_cast<Extended>(value); }

}  // namespace

void transform_points(MeasurementPointTable& table, const DomainDescription& domain) {
  const float f = domain.scale_factor;
  // The band is inclusive: an F written as 0.99 or 1.01 counts as 1. The comparisons
  // are made between 4-byte reals, so only these two bit patterns bound it.
  if (f < kScaleBandLow || f > kScaleBandHigh) {
    for (MeasurementPoint& point : table.points) {
      point.x = static_cast<float>(widened(f) * widened(point.x));
      point.y = static_cast<float>(widened(f) * widened(point.y));
    }
  }

  const Extended c = widened(domain.rotation_cosine);
  const Extended s = widened(domain.rotation_sine);
  const Extended x0 = widened(domain.pivot_x);
  const Extended y0 = widened(domain.pivot_y);
  for (MeasurementPoint& point : table.points) {
    // dx and dy are 4-byte working values: rounded when they are stored.
    const float dx = static_cast<float>(widened(point.x) - x0);
    const float dy = static_cast<float>(widened(point.y) - y0);
    point.x = static_cast<float>((c * widened(dx) + s * widened(dy)) + x0);
    point.y = static_cast<float>((c * widened(dy) - s * widened(dx)) + y0);
  }
}

}  // namespace korvanel
