#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build, then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer. First the driver
# and kcmd are built as on a machine with a compiler and CMake alone, with GoogleTest
# and Google Benchmark hidden, so that build keeps working.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh
jobs=$(nproc)

cmake -S . -B build-plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build build-plain -j"$jobs"
test -x build-plain/korvanel && test -x build-plain/kcmd

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON -DKORVANEL_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs" --timeout 600)

# The same on aarch64: cross-built, run under qemu-user (scripts/test-aarch64.sh).
scripts/test-aarch64.sh
