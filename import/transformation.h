// Carries the measured points over into the model frame: scaled by F when F lies
// outside the scale band, then turned about the pivot (X0, Y0).
#pragma once

#include "import/import.h"

namespace korvanel {

// The scale band as 4-byte reals: 0x3F7D70A4 (0.99000001) and 0x3F8147AE (1.00999999).
inline constexpr float kScaleBandLow = 0.99f;
inline constexpr float kScaleBandHigh = 1.01f;

void transform_points(MeasurementPointTable& table, const DomainDescription& domain);

}  // namespace korvanel
