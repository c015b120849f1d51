#!/usr/bin/env bash
# Builds the benchmarks, runs them and prints their figures as one Markdown table
# (ratios, not absolute times, since those depend on the machine).
# Usage: scripts/bench.sh [cycle passes for the memory figure, default 10000]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j"$(nproc)" --target bench_driver bench_interp bench_import >&2
passes=${1:-10000}

driver=$(build/bench/bench_driver 30 "$passes")
interp=$(build/bench/bench_interp --benchmark_color=false 2>/dev/null)
import=$(build/bench/bench_import --benchmark_color=false --benchmark_repetitions=5 \
           --benchmark_report_aggregates_only=true 2>/dev/null)

ratio_of() { sed -n "s/.*$1.*ratio \([0-9.]*\).*/\1/p" <<<"$driver"; }
median_of() { awk -v name="$1" '$1 == name "_median" {print $2}' <<<"$import"; }

loop=$(ratio_of "route 1 whole run \/ bare loop:")
loop_one=$(ratio_of "route 1 whole run \/ bare loop, one processor:")
starter=$(ratio_of "route 1 whole run \/ bare starter process:")
starter_one=$(ratio_of "route 1 whole run \/ bare starter process, one processor:")
memory=$(ratio_of "peak memory")
memory_kib=$(sed -n 's/.*repeated 10 times: \([0-9]*\) KiB; [0-9]* times: \([0-9]*\) KiB.*/\1 KiB and \2 KiB/p' <<<"$driver")
start=$(ratio_of "one sibling start")
spawn=$(sed -n 's/.*bare posix_spawn+waitpid of [^:]*: \([0-9.]*\) .*/\1/p' <<<"$interp")
delete=$(sed -n 's/.*a process start takes [0-9]* us: \([0-9]*\)x and.*/\1/p' <<<"$interp")
import_ratio=$(awk -v a="$(median_of BM_MeasurementImport)" -v b="$(median_of BM_GetlineOfTheSameFiles)" \
                 'BEGIN {printf "%.2f", a / b}')

cat <<TABLE
| benchmark | figure | target |
|---|---|---|
| whole route 1 run / its 18 programs started bare by a process of their own | $starter | at most 1.15 |
| the same, everything on one processor | $starter_one | at most 1.15 |
| whole route 1 run / its 18 programs started bare by the benchmark itself | $loop | at most 1.15 |
| the same, everything on one processor | $loop_one | at most 1.15 |
| driver's peak memory, cycle repeated $passes times / 10 times | $memory ($memory_kib) | flat |
| one sibling start through the command execution / bare posix_spawn+wait | $start | at most 1.1 |
| spawn_and_wait / bare posix_spawn+wait | $spawn | at most 1.1 |
| process start / in-process conditional delete | ${delete}x | no process start |
| import of 1001 lines, 100 points, 1000 x 1000 grid / reading the files line by line | $import_ratio | at most 3 |
TABLE
