#include "import/transformation.h"

#include "import/extended_real.h"

namespace korvanel {

void transform_points(MeasurementPointTable& table, const DomainDescription& domain) {
  transform_points_in<ExtendedReal>(table, domain);
}

}  // namespace korvanel
