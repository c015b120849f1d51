#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing:
# the compilers and test libraries, GNU Fortran (the number oracle), tmux (the terminal
# test), dosbox and nasm (real DOS programs in the emulator), MPFR (the portable
# extended-precision arithmetic), the aarch64 cross compiler with qemu-user and the
# aarch64 MPFR (the tests on a second CPU), groff and man-db (the manual pages) and GNU
# time (peak memory of the hostile-input tests).
set -euo pipefail
# A library installed for two architectures must be asked for with its own.
native=$(dpkg --print-architecture)
needed=(cmake g++ make libgtest-dev googletest libbenchmark-dev gfortran tmux
        dosbox nasm "libmpfr-dev:$native" "libgmp-dev:$native"
        g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 libgmp-dev:arm64
        groff man-db time)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# The aarch64 libraries come by multiarch.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
missing=()
for package in "${needed[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
