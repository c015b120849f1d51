// The measurement import of route 2: reads DOMAIN.AUX, the user's measurement file and
// IZVOR.AUX, carries the measured points over into the model grid and writes the
// points inside the grid's frame to TRACON.AUX.
//
// Arithmetic: every expression is evaluated in the x87's extended precision (a 64-bit
// significand, the same bits on every processor: import/extended_real.h) in the order
// written, and rounded to a 4-byte real only where a value is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/file_system.h"

namespace korvanel {

struct DomainDescription {
  std::string measurement_file_name = std::string(30, ' ');  // 30 characters
  std::int32_t first_domain_integer = 0;   // read, not used
  std::int32_t second_domain_integer = 0;  // read, not used
  float rotation_cosine = 0;               // C
  float rotation_sine = 0;                 // S
  float scale_factor = 0;                  // F
  float pivot_x = 0;                       // X0
  float middle_pivot_value = 0;            // read, not used
  float pivot_y = 0;                       // Y0
};

struct MeasurementPoint {
  float x = 0;
  float y = 0;
  float concentration = 0;
};

inline constexpr std::size_t kMeasurementPointCapacity = 100;

// Up to 100 points in file order.
struct MeasurementPointTable {
  std::vector<MeasurementPoint> points;
};

struct GridDescription {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  float xmin = 0;
  float xmax = 0;
  float ymin = 0;
  float dx = 0;  // computed: (XMAX - XMIN) / (NX - 1)
};

// How the import ends: TRACON.AUX written and kept for the tracer result chain, or
// one of the driver's endings.
enum class ImportOutcome { TracerWritten, WipeAndStop, ImmediateStop };

// What the import did, for the run trace: where it stopped and what it counted.
struct ImportReport {
  enum class Stop { TracerWritten, NoMeasurementFile, RowError, GridUnreadable, NoPointInside };
  Stop stop = Stop::TracerWritten;
  std::string measurement_file;  // as DOMAIN.AUX names it, blanks around taken off
  std::size_t points_read = 0;
  std::size_t points_inside = 0;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
};

// The report in words: "TRACON.AUX written: 7 points read from SURVEY.DAT, 6 inside
// the 40 x 20 grid".
std::string describe(const ImportReport& report);

struct ImportContext {
  FileSystem& files;
  Console& console;
  // The driver's first command-line argument: the measurement file name when
  // DOMAIN.AUX names none.
  std::optional<std::string> first_argument;
  // Filled in when given (the run trace asks for it).
  ImportReport* report = nullptr;
};

// Runs the import in its order: domain description, measurement file, transformation,
// source grid, tracer points. Run-time errors are thrown as RuntimeError.
ImportOutcome run_measurement_import(ImportContext& context);

}  // namespace korvanel
