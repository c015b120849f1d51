#!/usr/bin/env bash
# Routes 1, 2 and 3 on the demo package, run by the Linux build's driver (build/) and
# by the Windows build's korvanel.exe under wine (build-windows/), each in a fresh copy
# of demo/package with its own build's demo sibling programs first on PATH; the files
# each run leaves must be the same byte for byte. Route 3 runs after a route 2 in the
# same folder, as it needs the domain route 2 keeps. Each copy also holds files whose
# long names have 8.3 aliases that end in .AUX on Windows (keep.auxx is KEEP~xxx.AUX
# there): the wipe must leave them, as it does on Linux. Route 2 runs once more with
# kcmd as the interpreter program (COMSPEC on Linux, KORVANEL_COMSPEC on Windows,
# where COMSPEC names cmd.exe and is not used).
#   scripts/windows-routes.sh [linux-build] [windows-build]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "${1:-build}") windows=$(realpath "${2:-build-windows}")
# The folders' names are not ASCII: the Windows build's names go through UTF-8 and
# UTF-16 on their way.
scratch=$(mktemp -d)/"routes é 中"
mkdir -p "$scratch"
trap '[ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$(dirname "$scratch")"' EXIT
export WINEDEBUG=-all
# wine's Z: drive is the whole file system.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

run_linux() { # folder answers...
  local folder=$1 answers
  shift
  for answers in "$@"; do
    (cd "$folder" && printf '%b' "$answers" | PATH="$linux/demo/bin:$PATH" COMSPEC=${COMSPEC_LINUX:-} KORVANEL_TRACE= "$linux/korvanel") \
      >>"$folder.console" 2>&1 || true
  done
}
run_windows() { # folder answers...
  local folder=$1 bin answers
  shift
  bin=$(windows_path "$windows_bin")
  for answers in "$@"; do
    (cd "$folder" && printf '%b' "$answers" | WINEPATH="$bin" wine "$windows/korvanel.exe") \
      >>"$folder.console" 2>&1 || true
  done
}

# The Windows siblings from a folder whose name is not ASCII either, along PATH.
windows_bin="$scratch/siblings ü"
cp -r "$windows/demo/bin" "$windows_bin"
# The trace too: its name comes from the environment.
export KORVANEL_TRACE
KORVANEL_TRACE=$(windows_path "$scratch")'\trace é.txt'

status=0
for route in 1 2 3 2-kcmd; do
  case $route in
    1) answers=('1\nY\n') ;;
    2 | 2-kcmd) answers=('2\n') ;;
    3) answers=('2\n' '3\n') ;;
  esac
  for side in linux windows; do
    mkdir -p "$scratch/$route/$side"
    cp -r demo/package/. "$scratch/$route/$side/"
    for name in keep.auxx results.backup.aux 'my notes.aux'; do printf 'kept\r\n' >"$scratch/$route/$side/$name"; done
  done
  unset COMSPEC_LINUX KORVANEL_COMSPEC
  if [ "$route" = 2-kcmd ]; then
    COMSPEC_LINUX=$linux/kcmd
    export KORVANEL_COMSPEC
    KORVANEL_COMSPEC=$(windows_path "$windows/kcmd.exe")
  fi
  run_linux "$scratch/$route/linux" "${answers[@]}"
  run_windows "$scratch/$route/windows" "${answers[@]}"
  files=$(cd "$scratch/$route/linux" && find . -type f | wc -l)
  if diff -r "$scratch/$route/linux" "$scratch/$route/windows" >"$scratch/$route.diff"; then
    echo "route $route: the same $files files, byte for byte"
    for name in keep.auxx results.backup.aux 'my notes.aux'; do
      [ -f "$scratch/$route/windows/$name" ] || { echo "route $route: the wipe took $name"; status=1; }
    done
  else
    echo "route $route: the files differ:"
    sed 's/^/  /' "$scratch/$route.diff" | head -20
    status=1
  fi
  # The driver's own console lines are the same; the demo's Windows siblings write
  # theirs in text mode, with CR LF.
  if ! tr -d '\r' <"$scratch/$route/windows.console" | cmp -s - "$scratch/$route/linux.console"; then
    echo "route $route: the console differs beyond the siblings' CR LF:"
    diff <(tr -d '\r' <"$scratch/$route/windows.console") "$scratch/$route/linux.console" | head -10 | sed 's/^/  /'
    status=1
  fi
done
# The last run's trace, written to a name that is not ASCII.
grep -q '^ *[0-9.]* exit ' "$scratch/trace é.txt" || { echo "no trace written to a name that is not ASCII"; status=1; }
exit $status
