#!/usr/bin/env bash
# Runs korvanel on the demo package: builds the driver and the demo's sibling programs,
# copies demo/package to a fresh scratch directory and runs one route there with the
# built-in command interpreter, then shows what the route leaves: the picture of
# route 2, or the domain that routes 1 and 3 keep for a later route 3.
#
#   scripts/demo.sh [dos] [ROUTE]     ROUTE 1, 2 (the default) or 3
#
# With dos, most sibling programs are real DOS programs (demo/dos/*.asm, assembled by
# nasm) that the driver runs under DOSBox, beside three host programs; it needs dosbox
# and nasm. Route 1 answers the continue prompt with Y. Route 3 re-runs on an existing
# domain, so the demo first runs route 2 in the same directory to build one.
# It installs only what it needs (scripts/ensure-packages.sh demo, or demo-dos) and
# builds only the programs, in build-demo. KORVANEL_BUILD_DIR chooses another build
# directory; KORVANEL_DEMO_KEEP=1 keeps the scratch directory.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: scripts/demo.sh [dos] [1|2|3]" >&2
  exit 2
}
dos=
if [ "${1:-}" = dos ]; then
  dos=1
  shift
fi
[ $# -le 1 ] || usage
route=${1:-2}
case $route in
  1 | 2 | 3) ;;
  *) usage ;;
esac

if [ -n "$dos" ]; then
  echo "Checking for cmake, g++, make, dosbox and nasm ..."
  scripts/ensure-packages.sh demo-dos  # says in one line what it could not install
else
  echo "Checking for cmake, g++ and make ..."
  scripts/ensure-packages.sh demo
fi

# Only the programs: the tests and benchmarks stay out of the demo's own build. A
# build directory that is there already keeps its settings (the build configures
# itself again when a CMakeLists.txt changed).
build=${KORVANEL_BUILD_DIR:-build-demo}
configure=(true)
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure=(cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVANEL_BENCH=OFF)
elif [ -n "$dos" ] && [ ! -d "$build/demo/dos-bin" ]; then
  configure=(cmake -S . -B "$build")  # to find nasm, installed since
fi
echo "Building the driver and the demo's sibling programs in $build (the first time takes a while) ..."
started=$SECONDS
log=$(mktemp)
if ! { "${configure[@]}" && cmake --build "$build" -j"$(nproc)" --target korvanel kcmd demo_siblings; } >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "Built in $((SECONDS - started)) s."
built=$(cd "$build" && pwd)

bin=$built/demo/bin
if [ -n "$dos" ]; then
  bin=$built/demo/dos-bin
  if [ ! -d "$bin" ]; then
    echo "The DOS programs were not built: nasm was not found (Debian: apt-get install nasm)" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
traces=$(mktemp -d)
if [ "${KORVANEL_DEMO_KEEP:-}" = 1 ]; then
  echo "Working directory: $work"
  trap 'rm -rf "$traces"' EXIT
else
  trap 'rm -rf "$work" "$traces"' EXIT
fi
cp -R demo/package/. "$work/"
export PATH="$bin:$PATH"
unset COMSPEC

# Which of the sibling programs are DOS programs: the host ones are links to the host
# stand-in.
describe_programs() {
  local program dos_programs=() host_programs=()
  for program in "$bin"/*.EXE; do
    if [ -L "$program" ]; then
      host_programs+=("$(basename "$program")")
    else
      dos_programs+=("$(basename "$program")")
    fi
  done
  echo "The sibling programs come from $build/demo/dos-bin:"
  echo "  DOS programs, assembled by nasm from demo/dos/, run under DOSBox with no window:"
  echo "${dos_programs[*]}" | fold -s -w 80 | sed 's/^/    /; s/ *$//'
  echo "  host programs (demo/siblings.cpp), which compute with reals or draw: ${host_programs[*]}"
  echo "Every program prints one line, DOS and host alike; after the run the driver's trace"
  echo "shows where each ran. The first DOS program waits about a second while the driver"
  echo "starts the emulator, which it keeps for the DOS programs after it."
}

# The programs of the last run from its trace (KORVANEL_TRACE): each one's name, where
# it ran and how long it took.
show_where_programs_ran() {
  echo
  echo "=== where each program ran and how long it took, from the driver's run trace"
  echo "=== (KORVANEL_TRACE); the first DOS program's time includes the emulator's start"
  awk '$2 == "program" {
         name = $3; sub(/,$/, "", name)
         kind = index($0, ", a DOS program): ") ? "DOS program, under DOSBox" : "host program"
         took = $0; sub(/.* after /, "", took)
         printf "  %-13s %-26s %s\n", name, kind, took
       }' "$1"
}

# Runs the driver in the working directory with the given keyboard lines. A terminal
# would echo each typed answer behind its prompt; the lines come from a pipe here, so
# the answers are put back behind the prompts to keep the transcript readable.
run_count=0
run_route() {
  local number=$1 answers=$2 trace where="a scratch copy of demo/package"
  run_count=$((run_count + 1))
  trace=$traces/run-$run_count
  [ "$run_count" -eq 1 ] || where="the same directory"
  echo
  echo "=== korvanel, route $number, in $where (the built-in command interpreter)"
  set +e
  (cd "$work" && printf '%b' "$answers" | KORVANEL_TRACE=$trace "$built/korvanel") |
    sed -u -e "s|Enter 1,2,3, or 0: |&$number\n|" -e 's|(Y/N): |&Y\n|'
  local status=${PIPESTATUS[0]}
  set -e
  echo "=== korvanel ended with status $status"
  [ -z "$dos" ] || show_where_programs_ran "$trace"
  [ "$status" -eq 0 ]
}

show_files() {
  echo
  echo "=== files left in the working directory"
  (cd "$work" && find . -type f | sed 's|^\./||' | sort)
}

# The node codes of a grid file, one line per node column, drawn as the grid lies:
# y upwards, one character per node.
draw_node_codes() {
  tr -d '\r' <"$1" | awk 'NR > 2 && length($0) > 0 { column[++columns] = $0; if (length($0) > rows) rows = length($0) }
    END {
      for (j = rows; j >= 1; --j) {
        line = ""
        for (i = 1; i <= columns; ++i) line = line substr(column[i], j, 1)
        printf "    %3d |%s|\n", j, line
      }
    }'
}

# What the route leaves to look at. ILLUS0.LST is the picture that route 2 leaves (the
# next start-up deletes it); routes 1 and 3 draw none, and leave the domain that
# CAVEND.EXE keeps for a later route 3.
show_result() {
  echo
  if [ -f "$work/ILLUS0.LST" ]; then
    echo "=== ILLUS0.LST, the picture of the tracer points that route 2 leaves"
    tr -d '\r' <"$work/ILLUS0.LST"
  elif [ -f "$work/DOMAIN.SAV" ]; then
    echo "=== Route $1 draws no picture (only route 2 does: ILLUS0.LST). It leaves the domain"
    if [ "$1" = 3 ]; then
      echo "=== that CAVEND.EXE kept again for a later route 3:"
    else
      echo "=== that CAVEND.EXE kept for a later route 3 (scripts/demo.sh 3 runs one):"
    fi
    echo "--- DOMAIN.SAV: the survey file; the node counts, the turn's cosine and sine, the scale; the pivot"
    tr -d '\r' <"$work/DOMAIN.SAV" | sed 's/^/    /'
    if [ -f "$work/SLOJ.SAV" ]; then
      echo "--- SLOJ.SAV: the layer"
      tr -d '\r' <"$work/SLOJ.SAV" | sed 's/^/    /'
    fi
    if [ -f "$work/IZVOR.SAV" ]; then
      tr -d '\r' <"$work/IZVOR.SAV" | awk 'NR == 1 {
        printf "--- IZVOR.SAV: the grid, %s x %s nodes, x from %s to %s, y from %s; its node codes\n", $1, $2, $4, $5, $6
        print "    drawn y upwards: 2 on the frame, 1 inside" }'
      draw_node_codes "$work/IZVOR.SAV"
    fi
  else
    echo "=== Route $1 left no picture and no domain."
  fi
  echo
}

[ -z "$dos" ] || describe_programs
# What the route leaves comes last: it is what the run is for.
case $route in
  1) run_route 1 '1\nY\n'; show_files; show_result 1 ;;
  2) run_route 2 '2\n'; show_files; show_result 2 ;;
  3) run_route 2 '2\n'; show_result 2; run_route 3 '3\n'; show_files; show_result 3 ;;
esac
