# Cross build for aarch64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The target's own libraries (MPFR and GMP for the import's arithmetic) come by
# multiarch into /usr/lib/aarch64-linux-gnu (libmpfr-dev:arm64, libgmp-dev:arm64).
# The programs the build runs (gfortran for the number oracle, tmux) are the host's;
# the tests and the build's own test listing run under qemu-user when it is there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The cross compiler's own run-times live under /usr/aarch64-linux-gnu, where the
# emulator looks for the dynamic loader; the driver itself is linked statically.
find_program(KORVANEL_QEMU_AARCH64 qemu-aarch64)
if(KORVANEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANEL_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
