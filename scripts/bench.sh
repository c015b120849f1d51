#!/usr/bin/env bash
# Builds the benchmarks, runs them and prints their figures as one Markdown table
# (ratios, not absolute times, since those depend on the machine). Each benchmark
# prints its figures as lines "figure NAME VALUE" (bench/figures.h); this reads those.
# Usage: scripts/bench.sh [cycle passes for the memory figure, default 10000]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh full >&2  # the build and its benchmark library
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j"$(nproc)" --target bench_driver bench_interp bench_import bench_dosbox >&2
# The import once more with the portable arithmetic (MPFR), where the build has it.
portable_import=true
targets=$(cmake --build build --target help)
if grep -q 'bench_import_portable$' <<<"$targets"; then
  cmake --build build -j"$(nproc)" --target bench_import_portable >&2
  portable_import="build/bench/bench_import_portable --benchmark_color=false --benchmark_report_aggregates_only=true"
fi
passes=${1:-10000}

figures=$(
  build/bench/bench_driver 30 "$passes"
  build/bench/bench_interp --benchmark_color=false 2>/dev/null
  build/bench/bench_import --benchmark_color=false --benchmark_report_aggregates_only=true 2>/dev/null
  $portable_import 2>/dev/null
  build/bench/bench_dosbox
)

# The value of a figure, or "missing" when no benchmark printed it.
figure() {
  awk -v name="$1" '$1 == "figure" && $2 == name {value = $3} END {print (value == "" ? "missing" : value)}' \
    <<<"$figures"
}
# The same, rounded to `digits` places.
rounded() { awk -v v="$(figure "$1")" -v d="$2" 'BEGIN {if (v == "missing") print v; else printf "%.*f\n", d, v}'; }
# The same, marked "(misses)" when it is above `limit`, the most its target allows.
within() {
  awk -v v="$(figure "$1")" -v d="$2" -v limit="$3" \
    'BEGIN {if (v == "missing") {print v; exit} r = sprintf("%.*f", d, v); print r (r + 0 > limit + 0 ? " (misses)" : "")}'
}

# A comparison of run times: the ratio of the medians, then those of the 75th
# percentiles and of the slowest runs; the first two are held to the target.
spread() {
  echo "$(within "$1" 3 "$2"); p75 $(within "$1_p75" 3 "$2"), max $(rounded "$1_max" 2)"
}

cat <<TABLE
| benchmark | figure | target |
|---|---|---|
| whole route 1 run / its 18 programs started bare by a process of their own | $(spread route1_over_bare_starter 1.15) | at most 1.15 |
| the same, everything on one processor | $(spread route1_over_bare_starter_one_processor 1.15) | at most 1.15 |
| whole route 1 run / its 18 programs started bare by the benchmark itself | $(spread route1_over_bare_loop 1.15) | at most 1.15 |
| the same, everything on one processor | $(spread route1_over_bare_loop_one_processor 1.15) | at most 1.15 |
| whole route 1 run in a folder of 100,000 files / in an empty folder | $(spread route1_full_folder_over_empty_folder 3) | at most 3 |
| driver's peak memory, cycle repeated $passes times / 10 times | $(rounded peak_memory_many_over_few_passes 3) ($(figure peak_memory_kib_few_passes) KiB and $(figure peak_memory_kib_many_passes) KiB) | flat |
| driver's peak memory, route 2 over DOMAIN.AUX, measurement file and IZVOR.AUX each with a 2 GiB line / with short lines | $(rounded peak_memory_2gib_over_short_lines 3) ($(figure peak_memory_kib_short_lines) KiB and $(figure peak_memory_kib_2gib_lines) KiB) | flat |
| one sibling start through the command execution / bare posix_spawn+wait | $(within sibling_start_over_bare_spawn 3 1.1) | at most 1.1 |
| spawn_and_wait / bare posix_spawn+wait | $(within spawn_and_wait_over_bare_spawn 3 1.1) | at most 1.1 |
| process start / in-process conditional delete | $(rounded process_start_over_conditional_delete 0)x | no process start |
| reading 242 KB / 121 KB of nested IF conditions (no cut at 127 characters) | $(rounded nested_conditions_242k_over_121k 2) | about 2 (linear) |
| kcmd's peak memory: a short text, 121 KB and 242 KB of nested IF conditions | $(figure kcmd_peak_kib_short), $(figure kcmd_peak_kib_nested_121k) and $(figure kcmd_peak_kib_nested_242k) KiB | grows by the text at most |
| import of 1001 lines, 100 points, 1000 x 1000 grid / reading the files line by line | $(within import_over_getline 2 3) | at most 3 |
| the same with the portable arithmetic (MPFR) / reading the files line by line | $(within portable_import_over_getline 2 3) | at most 3 |
| arithmetic of 100 points, portable (MPFR) and the x87's own | $(rounded arithmetic_100_points_us_portable 1) us and $(rounded arithmetic_100_points_us_x87 1) us | far below the import |
| one DOS program start through the command execution / dosbox started bare on it | $(within dos_start_over_bare_dosbox 3 1.1) | at most 1.1 |
| whole route 1 with 18 DOS programs / the same programs in one emulator session from a batch file | $(within dos_route1_over_one_session 2 1.1) | goal at most 1.1 |
| the same in a terminal, with the console link (on a pty) | $(within dos_route1_terminal_over_one_session 2 1.1) | goal at most 1.1 |
| whole route 1 in the emulator's window (Xvfb) / headless | $(within dos_route1_window_over_headless 2 1.5) | goal at most 1.5 |
| a key to a DOS program and its echo back in the terminal, through DOS: median, worst (s) | $(within dos_key_echo_through_dos_seconds 3 0.1), $(within dos_key_echo_through_dos_worst_seconds 3 0.1) | at most 0.1 each way |
| the same, a busy program writing into video memory: median, worst (s) | $(within dos_key_echo_busy_seconds 3 0.1), $(within dos_key_echo_busy_worst_seconds 3 0.1) | at most 0.1 each way |
TABLE
