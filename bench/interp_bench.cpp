// What the built-in interpreter costs the driver:
//  - a conditional delete ("IF EXIST LOSE.AUX DEL LOSE.AUX") carried out in-process,
//    with no process started, against the start of a trivial program;
//  - spawn_and_wait (flush, signal dispositions, wait) against a bare posix_spawn +
//    waitpid of the same program; the target is a ratio of at most 1.1.
//  - nested conditions ("IF NOT EXIST Q IF NOT EXIST Q ... DEL Q") of 121 KB and
//    242 KB read by the parser alone (no cut at 127 characters): the time must grow
//    with the text, not with its square (a ratio near 2);
//  - kcmd's peak memory for a short text and for those long ones, which DOS cuts at
//    127 characters: flat, apart from the text itself in the arguments.
// Each benchmark is repeated and its median is compared; the ratios are printed last,
// also as figures for scripts/bench.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/figures.h"
#include "bench/median_reporter.h"
#include "interp/command_line.h"
#include "interp/interpreter.h"
#include "process/process.h"

extern char** environ;

namespace {

constexpr const char* kTrue = "/bin/true";

// As the driver carries it out: with its view of the folders kept from command to command.
int conditional_delete() {
  static dosfs::DirectoryState directories;
  static dosbox::DosSession dos_session(dosbox::EmulatorSettings::from_environment());
  return kcmd::run_command_text("IF EXIST LOSE.AUX DEL LOSE.AUX", kcmd::InterpreterState{directories, dos_session},
                                {stdout, stderr});
}

void conditional_delete_absent(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(conditional_delete());
}

// The file is created again before each delete; the creation is part of the time.
void conditional_delete_present(benchmark::State& state) {
  for (auto _ : state) {
    std::fclose(std::fopen("LOSE.AUX", "wb"));
    benchmark::DoNotOptimize(conditional_delete());
  }
}

void spawn_and_wait_true(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(process::spawn_and_wait(kTrue, {"true"}));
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

// Conditions nested to about `bytes` characters, the last one followed by a command.
std::string nested_conditions(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "IF NOT EXIST Q ";
  return text + "DEL Q";
}

// The conditions read one after another, as the interpreter reads them.
void read_nested_conditions(benchmark::State& state, std::size_t bytes) {
  const std::string text = nested_conditions(bytes);
  for (auto _ : state) {
    kcmd::CommandWord word = kcmd::split_command_word(text);
    std::size_t depth = 0;
    while (kcmd::equals_keyword(word.command, "IF")) {
      const std::optional<kcmd::IfExist> condition = kcmd::parse_if_exist(word.tail);
      if (!condition) break;
      word = kcmd::split_command_word(condition->command_text);
      ++depth;
    }
    benchmark::DoNotOptimize(depth);
  }
}

// The peak memory in KiB of kcmd carrying out `text`, as the kernel counted it.
long kcmd_peak_kib(const std::string& text) {
  const pid_t child = fork();
  if (child == 0) {
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, STDOUT_FILENO);
    dup2(nul, STDERR_FILENO);
    execl(KCMD_BINARY, "kcmd", "/c", text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

constexpr int kRepetitions = 5;

BENCHMARK_CAPTURE(read_nested_conditions, text_121k, 121 * 1024)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(read_nested_conditions, text_242k, 242 * 1024)->Repetitions(kRepetitions);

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
  const char* const nested_121k = "read_nested_conditions/text_121k";
  const char* const nested_242k = "read_nested_conditions/text_242k";
  if (m.count(nested_121k) && m.count(nested_242k)) {
    const double ratio = m[nested_242k] / m[nested_121k];
    std::printf("nested conditions, 242 KB / 121 KB read: %.2f (linear: about 2; square: about 4)\n", ratio);
    bench::print_figure("nested_conditions_242k_over_121k", ratio);
  }
  {
    ScratchDirectory scratch;
    const long short_text = kcmd_peak_kib(nested_conditions(0));
    const long text_121k = kcmd_peak_kib(nested_conditions(121 * 1024));
    const long text_242k = kcmd_peak_kib(nested_conditions(242 * 1024));
    std::printf("kcmd peak memory: %ld KiB (short text), %ld KiB (121 KB of conditions), %ld KiB (242 KB)\n",
                short_text, text_121k, text_242k);
    bench::print_figure("kcmd_peak_kib_short", static_cast<double>(short_text));
    bench::print_figure("kcmd_peak_kib_nested_121k", static_cast<double>(text_121k));
    bench::print_figure("kcmd_peak_kib_nested_242k", static_cast<double>(text_242k));
  }
  return 0;
}
