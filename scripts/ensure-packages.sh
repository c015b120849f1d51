#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs, when any is missing:
#
#   scripts/ensure-packages.sh [GROUP...]   the groups' packages together; the default: all
#
#   plain     the driver and kcmd alone: cmake, g++, make, Ninja
#   full      the whole native build and every test: plain's, GoogleTest, Google
#             Benchmark, GNU Fortran (the number oracle), MPFR (the portable
#             extended-precision arithmetic), tmux (the terminal test), dosbox and nasm
#             (real DOS programs in the emulator), groff and man-db (the manual pages),
#             GNU time (peak memory of the hostile-input tests), Xvfb, xdotool and
#             ImageMagick (the emulator's window on an X server of its own: its windows
#             listed, keys typed into it, its picture taken) and Chromium (the picture
#             of a run, looked at headless)
#   sanitize  the same (the tests, built with the sanitizers)
#   aarch64   full's (its end-to-end tests run in the native build), the aarch64 cross
#             compiler, qemu-user and the aarch64 MPFR and GoogleTest; only this group
#             adds the arm64 architecture to dpkg
#   windows   full's (its end-to-end cases and the routes it compares run in the native
#             build too), MinGW-w64 with the posix thread model and wine
#   all       every group: what scripts/test.sh with no stage named (CI) needs
#   demo      scripts/demo.sh: cmake, g++ and make
#   demo-dos  scripts/demo.sh dos: the same, dosbox and nasm
#
# The demo groups look for their programs on PATH, so they need nothing installed where
# those are already there, on any system. What apt-get and dpkg print goes to a log,
# named in one line (KORVANEL_PACKAGES_LOG chooses it; by default
# $TMPDIR/korvanel-packages.log); the console gets one line per step, and on a failure
# the log's end.
set -euo pipefail
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
log=${KORVANEL_PACKAGES_LOG:-${TMPDIR:-/tmp}/korvanel-packages.log}
log_named=

# One step: a line saying what it does, its output to the log, then ok or FAILED.
package_step() { # label command...
  local label=$1
  shift
  if [ -z "$log_named" ]; then
    : >"$log"
    echo "apt-get's and dpkg's output: $log"
    log_named=1
  fi
  printf '%s ... ' "$label"
  if { printf '\n$ %s\n' "$*"; "$@"; } >>"$log" 2>&1 </dev/null; then
    echo ok
    return 0
  fi
  echo FAILED
  echo "the end of $log:" >&2
  tail -n 20 "$log" | sed 's/^/  | /' >&2
  exit 1
}

install() {
  package_step 'updating the package lists' "${sudo_cmd[@]}" apt-get update
  package_step "installing $*" env DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "$@"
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

groups=("$@")
((${#groups[@]})) || groups=(all)
case ${groups[*]} in
  demo) ensure_programs cmake g++ make; exit ;;
  demo-dos) ensure_programs cmake g++ make dosbox nasm; exit ;;
esac

# A library installed for two architectures must be asked for with its own.
native=$(dpkg --print-architecture)
plain=(cmake g++ make ninja-build)
full=("${plain[@]}" "libgtest-dev:$native" googletest libbenchmark-dev gfortran tmux
      dosbox nasm "libmpfr-dev:$native" "libgmp-dev:$native"
      groff man-db time xvfb xdotool imagemagick chromium)
cross=(g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 libgmp-dev:arm64 libgtest-dev:arm64)
windows=(g++-mingw-w64-x86-64-posix wine)
needed=() foreign=
for group in "${groups[@]}"; do
  case $group in
    plain) needed+=("${plain[@]}") ;;
    full | sanitize) needed+=("${full[@]}") ;;
    aarch64) needed+=("${full[@]}" "${cross[@]}") foreign=1 ;;
    windows) needed+=("${full[@]}" "${windows[@]}") ;;
    all) needed+=("${full[@]}" "${cross[@]}" "${windows[@]}") foreign=1 ;;
    *) echo "usage: scripts/ensure-packages.sh [plain|full|sanitize|aarch64|windows|all ...|demo|demo-dos]" >&2; exit 2 ;;
  esac
done
# The aarch64 libraries come by multiarch.
if [ -n "$foreign" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  package_step 'adding the arm64 architecture' "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
missing=()
for package in $(printf '%s\n' "${needed[@]}" | sort -u); do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  install "${missing[@]}"
else
  echo "every package is there (${groups[*]})"
fi
