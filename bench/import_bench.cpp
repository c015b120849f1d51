// The whole measurement import of route 2 on a measurement file of 1001 lines holding
// 100 point rows and a 1000 x 1000 grid in IZVOR.AUX, in a scratch working directory,
// against reading the same three files line by line with std::getline. The import
// should take at most three times as long as the plain reading.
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
  if (m.count("BM_MeasurementImport") && m.count("BM_GetlineOfTheSameFiles"))
    bench::print_figure("import_over_getline", m["BM_MeasurementImport"] / m["BM_GetlineOfTheSameFiles"]);

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  return 0;
}
