#!/usr/bin/env bash
# Runs korvanel on the demo package: builds the driver and the demo sibling programs,
# copies demo/package to a fresh scratch directory and runs one route there with the
# built-in command interpreter, then shows the picture that route 2 leaves.
#
#   scripts/demo.sh [ROUTE]     ROUTE 1, 2 (the default) or 3
#
# Route 1 answers the continue prompt with Y. Route 3 re-runs on an existing domain, so
# the demo first runs route 2 in the same directory to build one.
# KORVANEL_BUILD_DIR chooses the build directory (default build); KORVANEL_DEMO_KEEP=1
# keeps the scratch directory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
route=${1:-2}
case $route in
  1 | 2 | 3) ;;
  *) echo "usage: scripts/demo.sh [1|2|3]" >&2; exit 2 ;;
esac

scripts/ensure-packages.sh
build=${KORVANEL_BUILD_DIR:-build}
log=$(mktemp)
if ! { cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)" --target korvanel demo_siblings; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
rm -f "$log"

work=$(mktemp -d)
if [ "${KORVANEL_DEMO_KEEP:-}" = 1 ]; then
  echo "working directory: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
cp -R demo/package/. "$work/"
export PATH="$root/$build/demo/bin:$PATH"
unset COMSPEC

# Runs the driver in the working directory with the given keyboard lines. A terminal
# would echo each typed answer behind its prompt; the lines come from a pipe here, so
# the answers are put back behind the prompts to keep the transcript readable.
run_route() {
  local number=$1 answers=$2
  echo "=== korvanel, route $number"
  set +e
  (cd "$work" && printf '%b' "$answers" | "$root/$build/korvanel") |
    sed -u -e "s|Enter 1,2,3, or 0: |&$number\n|" -e 's|(Y/N): |&Y\n|'
  local status=${PIPESTATUS[0]}
  set -e
  echo "=== korvanel ended with status $status"
  [ "$status" -eq 0 ]
}

# ILLUS0.LST is the picture that route 2 leaves; the next start-up deletes it.
show_picture() {
  echo
  if [ -f "$work/ILLUS0.LST" ]; then
    echo "=== ILLUS0.LST"
    tr -d '\r' <"$work/ILLUS0.LST"
  else
    echo "=== no ILLUS0.LST: only route 2 draws the picture of the tracer points"
  fi
  echo
}

show_files() {
  echo
  echo "=== files left in the working directory"
  (cd "$work" && find . -type f | sed 's|^\./||' | sort)
}

# The picture comes last: it is what the run is for.
case $route in
  1) run_route 1 '1\nY\n'; show_files; show_picture ;;
  2) run_route 2 '2\n'; show_files; show_picture ;;
  3) run_route 2 '2\n'; show_picture; run_route 3 '3\n'; show_files; show_picture ;;
esac
