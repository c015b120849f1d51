#!/usr/bin/env bash
# The tests on a second processor: cross-builds the driver, kcmd and the unit tests for
# aarch64 with Debian's cross compiler and runs them under qemu-user; then a native
# build runs the end-to-end tests against the aarch64 driver and kcmd, and imports the
# same 100,000 generated points with both processors' drivers, byte for byte.
# Called by scripts/test.sh (after scripts/ensure-packages.sh); prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
toolchain=$PWD/cmake/aarch64-linux-gnu.cmake

# GoogleTest for aarch64, built once from the sources Debian's googletest package ships.
gtest_prefix=$PWD/build-aarch64-gtest/installed
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B build-aarch64-gtest -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix"
  cmake --build build-aarch64-gtest -j"$jobs"
  cmake --install build-aarch64-gtest
fi

cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$gtest_prefix" -DKORVANEL_BENCH=OFF
cmake --build build-aarch64 -j"$jobs"
# The unit tests under the emulator (the build's CMAKE_CROSSCOMPILING_EMULATOR). Left to
# the native run: those that start a program of their own build, since qemu-user does
# not carry an exec of another aarch64 program (that needs binfmt_misc), and the death
# tests, whose forked child spins without end under qemu 7.2 (seen here).
# The end-to-end tests below start the aarch64 driver and kcmd through the emulator.
(cd build-aarch64 && ctest --output-on-failure -j"$jobs" --timeout 300 \
   -E '^interp\.(KcmdProgram|SpawnAndWait|ProgramStart)\.|DeathTest\.')

cmake -S . -B build-aarch64-e2e -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_BENCH=OFF \
      -DKORVANEL_E2E_TARGET_BUILD="$PWD/build-aarch64" -DKORVANEL_E2E_EMULATOR="$(command -v qemu-aarch64)"
cmake --build build-aarch64-e2e -j"$jobs" --target e2e_tests
(cd build-aarch64-e2e && ctest --output-on-failure -j"$jobs" --timeout 900 -R '^e2e\.')

echo "aarch64 builds and tests: $((SECONDS - started)) s on $jobs processors"
