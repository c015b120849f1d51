// What the built-in interpreter costs the driver:
//  - a conditional delete ("IF EXIST LOSE.AUX DEL LOSE.AUX") carried out in-process,
//    with no process started, against the start of a trivial program;
//  - spawn_and_wait (flush, signal dispositions, wait) against a bare posix_spawn +
//    waitpid of the same program; the target is a ratio of at most 1.1.
// Each benchmark is repeated and its median is compared; the ratios are printed last,
// also as figures for scripts/bench.sh.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/figures.h"
#include "bench/median_reporter.h"
#include "interp/interpreter.h"
#include "interp/process.h"

extern char** environ;

namespace {

constexpr const char* kTrue = "/bin/true";

void conditional_delete_absent(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kcmd::run_command_text("IF EXIST LOSE.AUX DEL LOSE.AUX"));
}

// The file is created again before each delete; the creation is part of the time.
void conditional_delete_present(benchmark::State& state) {
  for (auto _ : state) {
    std::fclose(std::fopen("LOSE.AUX", "wb"));
    benchmark::DoNotOptimize(kcmd::run_command_text("IF EXIST LOSE.AUX DEL LOSE.AUX"));
  }
}

void spawn_and_wait_true(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kcmd::spawn_and_wait(kTrue, {"true"}));
}

void bare_posix_spawn_true(benchmark::State& state) {
  char name[] = "true";
  char* argv[] = {name, nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, kTrue, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}

constexpr int kRepetitions = 5;

BENCHMARK(conditional_delete_absent)->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(conditional_delete_present)->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(spawn_and_wait_true)->Repetitions(kRepetitions)->MinTime(0.5)->UseRealTime();
BENCHMARK(bare_posix_spawn_true)->Repetitions(kRepetitions)->MinTime(0.5)->UseRealTime();

// The working directory of the benchmark: a fresh directory under /tmp.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/kcmd-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path_ = name;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::MedianReporter reporter;
  {
    ScratchDirectory scratch;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();

  auto& m = reporter.medians;
  if (m.count("conditional_delete_absent") && m.count("conditional_delete_present") &&
      m.count("bare_posix_spawn_true")) {
    std::printf("\nConditional delete in-process: %.2f us (file absent), %.2f us (present, "
                "creation included); a process start takes %.0f us: %.0fx and %.0fx faster.\n",
                m["conditional_delete_absent"] / 1e3, m["conditional_delete_present"] / 1e3,
                m["bare_posix_spawn_true"] / 1e3,
                m["bare_posix_spawn_true"] / m["conditional_delete_absent"],
                m["bare_posix_spawn_true"] / m["conditional_delete_present"]);
    bench::print_figure("process_start_over_conditional_delete",
                        m["bare_posix_spawn_true"] / m["conditional_delete_absent"]);
  }
  if (m.count("spawn_and_wait_true") && m.count("bare_posix_spawn_true")) {
    const double ratio = m["spawn_and_wait_true"] / m["bare_posix_spawn_true"];
    std::printf("spawn_and_wait / bare posix_spawn+waitpid of %s: %.3f (target <= 1.1): %s\n", kTrue,
                ratio, ratio <= 1.1 ? "met" : "NOT MET");
    bench::print_figure("spawn_and_wait_over_bare_spawn", ratio);
  }
  return 0;
}
