// The whole measurement import of route 2 on a measurement file of 1001 lines holding
// 100 point rows and a 1000 x 1000 grid in IZVOR.AUX, in a scratch working directory,
// against reading the same three files line by line with std::getline. The import
// should take at most three times as long as the plain reading. Built twice where
// both exist: bench_import with the x87's own arithmetic, bench_import_portable with
// MPFR (bench/import.cmake), which also times the arithmetic of 100 points in each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/figures.h"
#include "bench/median_reporter.h"
#include "driver/console.h"
#include "driver/file_system.h"
#include "import/import.h"
#ifdef KORVANEL_BENCH_BOTH_ARITHMETICS
#include "import/grid_geometry.h"
#include "import/mpfr_real.h"
#include "import/transformation.h"
#include "import/x87_real.h"
#endif
#include "tests/support/string_line_source.h"

namespace {

const char* const kInputFiles[] = {"DOMAIN.AUX", "POINTS.DAT", "IZVOR.AUX"};

void write_file(const char* name, const std::string& contents) {
  std::ofstream(name, std::ios::binary) << contents;
}

void write_route2_directory() {
  write_file("DOMAIN.AUX", "POINTS.DAT\r\n1 1 1.0 0.0 1.0\r\n0. 0. 0.\r\n");

  std::string points = "measured points\r\n";
  for (int line = 2; line <= 1001; ++line) {
    if (line % 10 == 0)
      points += "S," + std::to_string(line / 2) + ".25, " + std::to_string(line % 997) + ".5, 1.5E-3\r\n";
    else
      points += "BC, reference mark " + std::to_string(line) + " 0 0\r\n";
  }
  write_file("POINTS.DAT", points);

  std::string grid = "1000 1000 0 0. 999. 0.\r\n4\r\n";
  std::string codes;
  for (int i = 0; i < 80; ++i) codes += static_cast<char>('0' + i % 10);
  for (int i = 0; i < 1000; ++i) {
    for (int k = 0; k < 12; ++k) grid += codes + "\r\n";
    grid += codes.substr(0, 40) + "\r\n";  // 1000 = 12 * 80 + 40
  }
  write_file("IZVOR.AUX", grid);
}

void BM_MeasurementImport(benchmark::State& state) {
  std::unique_ptr<korvanel::FileSystem> files = korvanel::make_working_directory_file_system();
  for (auto _ : state) {
    std::ostringstream screen;
    korvanel::StringLineSource keyboard("");
    korvanel::Console console(screen, keyboard);
    korvanel::ImportContext context{*files, console, std::nullopt};
    if (korvanel::run_measurement_import(context) != korvanel::ImportOutcome::TracerWritten)
      state.SkipWithError("the import did not write TRACON.AUX");
  }
}
BENCHMARK(BM_MeasurementImport)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_GetlineOfTheSameFiles(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t characters = 0;
    for (const char* name : kInputFiles) {
      std::ifstream file(name, std::ios::binary);
      std::string line;
      while (std::getline(file, line)) characters += line.size();
    }
    benchmark::DoNotOptimize(characters);
  }
}
BENCHMARK(BM_GetlineOfTheSameFiles)->Unit(benchmark::kMicrosecond)->Repetitions(5);

#ifdef KORVANEL_BENCH_BOTH_ARITHMETICS
// The arithmetic alone, as the import does it for 100 points: the transformation, the
// grid coordinates and the frame test, in the x87's own and in the portable arithmetic.
template <typename Real>
void BM_ArithmeticOf100Points(benchmark::State& state) {
  korvanel::DomainDescription domain;
  domain.rotation_cosine = 0.866025388f;
  domain.rotation_sine = 0.5f;
  domain.scale_factor = 0.5f;
  domain.pivot_x = 250.0f;
  domain.pivot_y = 125.0f;
  korvanel::GridDescription grid;
  grid.nx = 1000;
  grid.ny = 1000;
  grid.xmax = 999.0f;
  grid.dx = korvanel::cell_size_in<Real>(grid.xmin, grid.xmax, grid.nx);
  korvanel::MeasurementPointTable measured;
  for (int k = 0; k < 100; ++k) measured.points.push_back({k * 10.25f, k * 4.5f, 1.5e-3f});
  for (auto _ : state) {
    korvanel::MeasurementPointTable table = measured;
    korvanel::transform_points_in<Real>(table, domain);
    int inside = 0;
    for (const korvanel::MeasurementPoint& point : table.points) {
      inside += korvanel::inside_frame_in<Real>(korvanel::grid_coordinates_in<Real>(point, grid), grid);
    }
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK_TEMPLATE(BM_ArithmeticOf100Points, korvanel::X87Real)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_TEMPLATE(BM_ArithmeticOf100Points, korvanel::MpfrReal)->Unit(benchmark::kMicrosecond)->Repetitions(5);
#endif

}  // namespace

int main(int argc, char** argv) {
  char scratch[] = "/tmp/korvanel-bench-import-XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  write_route2_directory();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.medians;
#ifdef KORVANEL_BENCH_BOTH_ARITHMETICS
  const char* const import_figure = "portable_import_over_getline";
  const std::string x87 = "BM_ArithmeticOf100Points<korvanel::X87Real>";
  const std::string portable = "BM_ArithmeticOf100Points<korvanel::MpfrReal>";
  if (m.count(x87) && m.count(portable)) {
    bench::print_figure("arithmetic_100_points_us_x87", m[x87]);
    bench::print_figure("arithmetic_100_points_us_portable", m[portable]);
  }
#else
  const char* const import_figure = "import_over_getline";
#endif
  if (m.count("BM_MeasurementImport") && m.count("BM_GetlineOfTheSameFiles"))
    bench::print_figure(import_figure, m["BM_MeasurementImport"] / m["BM_GetlineOfTheSameFiles"]);

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  return 0;
}
