// A console reporter of Google Benchmark that keeps the median real time of every
// repeated benchmark, by the benchmark's function name, for the figures at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Without colours (a reporter of one's own does not follow --benchmark_color), so
  // that the "figure" lines printed after the report start their lines.
  MedianReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // in each benchmark's time unit
};

}  // namespace bench
