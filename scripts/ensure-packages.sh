#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs, when any is missing:
#
#   scripts/ensure-packages.sh [all]     the build and the tests (the default)
#   scripts/ensure-packages.sh demo      scripts/demo.sh: cmake, g++ and make
#   scripts/ensure-packages.sh demo-dos  scripts/demo.sh dos: the same, dosbox and nasm
#   scripts/ensure-packages.sh windows   the Windows stage of scripts/test.sh: MinGW-w64
#                                        (posix threads) and wine
#
# "all" is the compilers, Ninja and the test libraries, GNU Fortran (the number
# oracle), tmux (the terminal test), dosbox and nasm (real DOS programs in the
# emulator), MPFR (the portable extended-precision arithmetic), the aarch64 cross
# compiler with qemu-user and the aarch64 MPFR and GoogleTest (the tests on a second
# CPU; this adds the arm64 architecture to dpkg), groff and man-db (the manual pages)
# and GNU time (peak memory of the hostile-input tests), Xvfb, xdotool and ImageMagick
# (the emulator's window on an X server of its own: its windows listed, keys typed into
# it, its picture taken), and Chromium (the picture of a run, looked at headless). The demo groups look for their programs on PATH, so they need
# nothing installed where those are already there, on any system.
set -euo pipefail
group=${1:-all}
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

install() {
  echo "installing: $*"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$@"
}

# The demo groups: each program named is also the name of its Debian package.
ensure_programs() {
  local missing=() program
  for program in "$@"; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
  done
  ((${#missing[@]})) || return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "missing: ${missing[*]}; install with the system's package manager (Debian: apt-get install ${missing[*]})" >&2
    return 1
  fi
  install "${missing[@]}"
}

windows_missing=()
case $group in
  demo) ensure_programs cmake g++ make; exit ;;
  demo-dos) ensure_programs cmake g++ make dosbox nasm; exit ;;
  windows)
    for package in g++-mingw-w64-x86-64-posix wine; do
      dpkg -s "$package" >/dev/null 2>&1 || windows_missing+=("$package")
    done
    ((${#windows_missing[@]} == 0)) || install "${windows_missing[@]}"
    exit ;;
  all) ;;
  *) echo "usage: scripts/ensure-packages.sh [all|demo|demo-dos|windows]" >&2; exit 2 ;;
esac

# A library installed for two architectures must be asked for with its own.
native=$(dpkg --print-architecture)
needed=(cmake g++ make ninja-build "libgtest-dev:$native" googletest libbenchmark-dev gfortran tmux
        dosbox nasm "libmpfr-dev:$native" "libgmp-dev:$native"
        g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 libgmp-dev:arm64 libgtest-dev:arm64
        groff man-db time xvfb xdotool imagemagick chromium)
# The aarch64 libraries come by multiarch.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
missing=()
for package in "${needed[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  install "${missing[@]}"
fi
