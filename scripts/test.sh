#!/usr/bin/env bash
# Installs the packages the stages named need (scripts/ensure-packages.sh), then builds
# everything and runs the whole test suite, stage by stage:
#   plain     the driver and kcmd as on a machine with a compiler and CMake alone
#             (GoogleTest and Google Benchmark hidden), so that build keeps working;
#   full      everything, in the same Release build (build/), and every test;
#   sanitize  the tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   aarch64   the driver, kcmd and the unit tests cross-built for aarch64 and run under
#             qemu-user, then the end-to-end tests against the aarch64 driver and kcmd;
#   windows   korvanel.exe, kcmd.exe and the unit and oracle tests cross-built with
#             MinGW-w64 and run under wine, then routes 1-3 against the Linux build's files.
# Each stage prints a heading and a line per step. A step's whole output goes to a log
# in the stage's build folder (build/full.log, build/tests.log, ...), named on the
# console; what a failing step or test printed is shown, and why each skipped test
# skipped. A failing stage does not stop the others. At the end: a table of the stages,
# then "N passed, N failed"; the exit status is 0 only when every stage passed.
#
#   scripts/test.sh                  every stage
#   scripts/test.sh full aarch64     those stages alone
set -uo pipefail
cd "$(dirname "$0")/.." || exit
jobs=$(nproc)
# New build folders are made with Ninja; one made before with another generator keeps it.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
all_stages=(plain full sanitize aarch64 windows)

# --- reporting -----------------------------------------------------------------------

duration() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# The figures of the stage under way, and one row per stage done.
stage_log='' stage_problem='' stage_tests=0 stage_passed=0 stage_failed=0 stage_skipped=0
rows=() failed_stages=() total_passed=0 total_failed=0 total_skipped=0

begin_stage() { # heading name log
  printf '\n=== %s\n' "$1"
  mkdir -p "$(dirname "$3")"
  stage_log=$3
  : >"$stage_log"
  stage_name=$2 stage_started=$SECONDS stage_problem=''
  stage_tests=0 stage_passed=0 stage_failed=0 stage_skipped=0
}

end_stage() {
  local result=ok
  if [ -n "$stage_problem" ]; then
    result="FAILED ($stage_problem)"
    failed_stages+=("$stage_name ($stage_problem)")
  fi
  local counts=(- - - -)
  ((stage_tests == 0)) || counts=("$stage_tests" "$stage_passed" "$stage_failed" "$stage_skipped")
  rows+=("$(printf '%-10s %6s %7s %7s %8s %7s  %s' "$stage_name" "${counts[@]}" \
    "$(duration $((SECONDS - stage_started)))" "$result")")
}

note_problem() { [ -n "$stage_problem" ] || stage_problem=$1; }

# Runs one step of the stage with its output appended to the stage's log and prints a
# line: the step, ok or FAILED, its time. On a failure, the errors and the log's end.
step() { # label command...
  local label=$1 started=$SECONDS status
  shift
  printf '  %-24s' "$label"
  { printf '\n$ %s\n' "$*"; "$@"; } >>"$stage_log" 2>&1
  status=$?
  if ((status == 0)); then
    printf 'ok      %6s\n' "$(duration $((SECONDS - started)))"
    return 0
  fi
  printf 'FAILED  %6s  (exit status %d; log: %s)\n' "$(duration $((SECONDS - started)))" "$status" "$stage_log"
  grep -E -m 30 'error:|Error|FAILED:|\*\*\*' "$stage_log" | sed 's/^/  | /'
  echo '  | ... the end of the log:'
  tail -n 15 "$stage_log" | sed 's/^/  | /'
  note_problem "$label"
  return "$status"
}

# What ctest recorded of each test (ctest --output-junit, CMake 3.21 and later), read
# by awk, which every machine has: one line a test, "P<tab>name" (passed), "F<tab>name"
# (failed, or not run for want of its program) or "S<tab>name<tab>why" (skipped, or
# disabled), and after a failed test's line what it printed, each line as "|<tab>line"
# (without GoogleTest's frame lines, at most 40 lines a test). Why a test skipped is the
# line after GoogleTest's "file:line: Skipped", else the test's last line of output.
# CTest writes a <testcase ...> element on one line, then its <failure/> or <skipped/>,
# then the output escaped inside <system-out>, so that no line of the output can be
# taken for an element.
junit_results() { # junit-xml
  LC_ALL=C awk '
    function attribute(line, key,    found) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      found = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
      return unescape(found)
    }
    function unescape(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    function finish(   verdict) {
      if (name == "") return
      if (status == "run") verdict = "P"
      else if (status == "disabled") { verdict = "S"; reason = "disabled" }
      else if (status == "notrun" && (skip_message ~ /^SKIP_/)) verdict = "S"
      else verdict = "F"
      if (verdict == "S") {
        if (reason == "") reason = last
        printf "S\t%s\t%s\n", name, reason
      } else printf "%s\t%s\n", verdict, name
      if (verdict == "F") {
        if (status == "notrun") print "|\t(not run: " skip_message ")"
        for (i = 1; i <= shown; i++) print "|\t" output[i]
        if (lines > shown) print "|\t..."
      }
      name = ""
    }
    /^\t<testcase / {
      finish()
      name = attribute($0, "name"); status = attribute($0, "status")
      skip_message = ""; reason = ""; last = ""; take = 0; in_output = 0; shown = 0; lines = 0
      next
    }
    name != "" && !in_output && /^\t\t<skipped / { skip_message = attribute($0, "message"); next }
    name != "" && !in_output && /^\t\t<system-out>/ { in_output = 1; sub(/^\t\t<system-out>/, "") }
    in_output {
      ended = sub(/<\/system-out>$/, "")
      text = unescape($0)
      if (!(ended && text == "")) {
        if (take) { reason = text; take = 0 }
        if (text ~ /: Skipped$/) take = 1
        if (text != "") last = text
        if (text !~ /^\[(==========|----------)\]|^Running main\(\) from |^Note: Google Test filter|^ *$/) {
          if (++lines <= 40) { output[lines] = text; shown = lines }
        }
      }
      if (ended) in_output = 0
      next
    }
    /^\t<\/testcase>/ { finish() }
    END { finish() }' "$1"
}

# Runs ctest in a build folder (test_jobs tests at once, by default one a processor),
# its output in LOG there and its record of each test beside it (LOG with .xml for
# .log), and prints a line: the step, ok or FAILED, the time and the counts; then the
# skipped tests with their reasons and what each failing test printed. Adds the counts
# to the stage's.
run_tests() { # label folder log-name ctest-options...
  local label=$1 dir=$2 log=$2/$3 started=$SECONDS status
  local record=$PWD/${log%.log}.xml
  shift 3
  printf '  %-24s' "$label"
  rm -f "$record"
  (cd "$dir" && ctest --output-on-failure --output-junit "$record" -j"${test_jobs:-$jobs}" "$@") >"$log" 2>&1
  status=$?
  local results='' passed failed skipped
  [ -f "$record" ] && results=$(junit_results "$record")
  passed=$(grep -c '^P	' <<<"$results")
  failed=$(grep -c '^F	' <<<"$results")
  skipped=$(grep -c '^S	' <<<"$results")
  local total=$((passed + failed + skipped)) verdict=ok
  if ((status != 0 || failed > 0 || total == 0)); then verdict=FAILED; fi
  printf '%-6s  %6s  %d tests: %d passed, %d failed, %d skipped  (log: %s)\n' "$verdict" \
    "$(duration $((SECONDS - started)))" "$total" "$passed" "$failed" "$skipped" "$log"
  if ((skipped)); then
    awk -F '\t' '$1 == "S" { printf "    skipped  %s: %s\n", $2, $3 }' <<<"$results"
  fi
  if [ "$verdict" = FAILED ]; then
    if ((failed)); then
      awk -F '\t' '$1 == "F" { print "  | FAILED " $2 } $1 == "|" { sub(/^\|\t/, ""); print "  |   " $0 }' <<<"$results"
      # ctest's own list names how each ended (Failed, Timeout, SEGFAULT, Not Run).
      sed -n '/^The following tests FAILED:/,$p' "$log" | sed 's/^/  | /'
    else
      tail -n 15 "$log" | sed 's/^/  | /'
    fi
    note_problem "$label"
  fi
  stage_tests=$((stage_tests + total)) stage_passed=$((stage_passed + passed))
  stage_failed=$((stage_failed + failed)) stage_skipped=$((stage_skipped + skipped))
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  [ "$verdict" = ok ]
}

# --- the stages ----------------------------------------------------------------------

# The native build serves three stages: the plain one builds the driver and kcmd in it
# before the tests are there, the full one the rest, and the aarch64 one its end-to-end
# tests of the cross build's driver and kcmd (e2e_target_tests), from the same cases.
# Every stage builds with KORVANEL_WERROR: a compiler warning fails the build step.
native_options=(-DCMAKE_BUILD_TYPE=Release -DKORVANEL_WERROR=ON -DKORVANEL_E2E_TARGET_BUILD="$PWD/build-aarch64"
                -DKORVANEL_E2E_EMULATOR="$(command -v qemu-aarch64 || echo qemu-aarch64)"
                -DKORVANEL_E2E_WINDOWS_BUILD="$PWD/build-windows")

stage_plain() {
  step configure cmake -S . -B build "${native_options[@]}" \
       -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON || return
  step 'build korvanel, kcmd' cmake --build build -j"$jobs" --target korvanel kcmd || return
  step 'programs are there' test -x build/korvanel -a -x build/kcmd
}

stage_full() {
  step configure cmake -S . -B build "${native_options[@]}" \
       -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF || return
  step build cmake --build build -j"$jobs" || return
  # The end-to-end tests wait on the programs they start a good part of the time: one
  # job more than there are processors keeps the processors busy.
  test_jobs=$((jobs + 1)) run_tests tests build tests.log --timeout 300
}

# The tests again; no benchmarks, which measure speed and would say nothing more here.
# Line tables are all the debug information the sanitizers' reports use (file and line);
# the whole of it would cost a sixth more compiling.
stage_sanitize() {
  step configure cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
       -DKORVANEL_SANITIZE=ON -DKORVANEL_BENCH=OFF -DKORVANEL_WERROR=ON || return
  step build cmake --build build-sanitize -j"$jobs" || return
  run_tests tests build-sanitize tests.log --timeout 600
}

# GoogleTest for aarch64 is Debian's own (libgtest-dev:arm64, by multiarch).
aarch64_toolchain=$PWD/cmake/aarch64-linux-gnu.cmake

stage_aarch64() {
  step 'configure (cross)' cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$aarch64_toolchain" \
       -DCMAKE_BUILD_TYPE=Release -DKORVANEL_BENCH=OFF -DKORVANEL_WERROR=ON || return
  step 'build (cross)' cmake --build build-aarch64 -j"$jobs" || return
  # The tests under the emulator (the build's CMAKE_CROSSCOMPILING_EMULATOR), but for
  # the tiers that start programs (e2e, dosbox: cmake/test_tiers.cmake), which are left to
  # the native run: qemu-user does not carry an exec of another aarch64 program (that
  # needs binfmt_misc), and a forked child (a death test's, a stand-in emulator's) spins
  # without end under qemu 7.2 (seen here).
  run_tests 'unit tests (qemu)' build-aarch64 tests.log --timeout 300 -LE '^(e2e|dosbox)$'
  # The end-to-end tests in the native build, starting the aarch64 driver and kcmd
  # through the emulator (built already when the full stage ran). GoogleTest is found
  # again, also after a plain stage hid it in the same folder.
  step 'configure (native)' cmake -S . -B build "${native_options[@]}" \
       -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF || return
  step 'build (e2e, native)' cmake --build build -j"$jobs" --target e2e_target_tests || return
  # Their programs under the emulator wait on the ones they start, natively, as well.
  test_jobs=$((jobs + 1)) KORVANEL_E2E_TARGET_TESTS=1 \
    run_tests 'e2e tests (qemu)' build tests-aarch64.log --timeout 900 -R '^e2e-target\.'
}

# --- windows: cross-built with MinGW-w64 and run under wine --------------------------
# GoogleTest for Windows is built once from Debian's sources (/usr/src/googletest) into
# the stage's folder. The tests the Windows build has (tests/CMakeLists.txt and
# korvanel_platform_tests say which it leaves out) run under wine, the toolchain file's
# CMAKE_CROSSCOMPILING_EMULATOR: unit, oracle, and the end-to-end ones of the folders
# (children, kcmd.exe). Then routes 1, 2 and 3 of the demo package by korvanel.exe under
# wine against the native build's files, and the wipe among long names and their 8.3
# aliases (scripts/windows-routes.sh).
windows_toolchain=$PWD/cmake/x86_64-w64-mingw32.cmake
windows_e2e_cases='^e2e-windows\.(DriverStartUp\..*|DriverEndings\..*|Route2\.WholeRunWritesTraconAndKeepsThePictureAsIllus0'
windows_e2e_cases+='|Route2\.RouteNumbersFromFourUpRunRoute2|FaultConsole\..*|Signals\.AClosedOutputPipeIsReportedAsAFailedWrite'
windows_e2e_cases+='|HelpAndVersion\.KcmdsHelpIsAsFullAsTheDrivers|HelpAndVersion\.AMistypedOptionIsAUsageErrorThatTouchesNothing'
windows_e2e_cases+='|RunTrace\.TellsTheImportsOutcomeWithItsCounts|RunTrace\.IsNotHandedToThePrograms'
windows_e2e_cases+='|RunTrace\.AFileThatCannotBeWrittenGivesOneWarningAndTheRunGoesOn|InterpreterChoice\.AWindowWithoutADisplayIsSaid'
windows_e2e_cases+='|DriverTerminal\.AnswersAreTypedBehindThePromptsAfterTwoEmptyLines|RunPicture\.TheTracesStepsAsThePageDrawsThem)$'

stage_windows() {
  export WINEDEBUG=-all
  if [ ! -f build-windows/googletest/lib/cmake/GTest/GTestConfig.cmake ]; then
    step 'GoogleTest (cross)' cmake -S /usr/src/googletest -B build-windows/googletest-build \
         -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_INSTALL_PREFIX="$PWD/build-windows/googletest" || return
    step 'GoogleTest build' cmake --build build-windows/googletest-build -j"$jobs" --target install || return
  fi
  step 'configure (cross)' cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
       -DCMAKE_BUILD_TYPE=Release -DKORVANEL_BENCH=OFF -DKORVANEL_WERROR=ON \
       -DGTest_DIR="$PWD/build-windows/googletest/lib/cmake/GTest" || return
  step 'build (cross)' cmake --build build-windows -j"$jobs" || return
  run_tests 'tests (wine)' build-windows tests.log --timeout 300 -L '^(unit|oracle|e2e)$'
  step 'configure (native)' cmake -S . -B build "${native_options[@]}" || return
  step 'build (native)' cmake --build build -j"$jobs" --target korvanel demo_siblings e2e_windows_tests || return
  step 'routes 1-3 vs Linux' scripts/windows-routes.sh build build-windows
  # The end-to-end cases against korvanel.exe and kcmd.exe that hold under wine so far
  # (windows_e2e_cases); the others still meet the harness's POSIX (an unprivileged
  # user's wine prefix, signals, tmux, the stand-in run natively, the DOS bridge).
  # Wine's CreateProcessW now and then fails a start with an error it gives no name
  # (seen once in a few runs, on 2 processors); a case is tried a second time.
  test_jobs=$((jobs + 1)) KORVANEL_E2E_WINDOWS_TESTS=1 \
    run_tests 'e2e tests (wine)' build tests-windows.log --timeout 300 --repeat until-pass:2 -R "$windows_e2e_cases"
}

describe() {
  case $1 in
    plain) echo 'the driver and kcmd alone, without GoogleTest or Google Benchmark' ;;
    full) echo 'everything (Release), every test' ;;
    sanitize) echo 'the tests with AddressSanitizer and UndefinedBehaviorSanitizer' ;;
    aarch64) echo 'cross-built for aarch64: unit tests and end-to-end tests under qemu-user' ;;
    windows) echo 'cross-built for Windows (MinGW-w64): its tests, routes 1-3 and end-to-end cases under wine' ;;
  esac
}

folder_of() {
  case $1 in
    plain | full) echo build ;; sanitize) echo build-sanitize ;;
    aarch64) echo build-aarch64 ;;
    windows) echo build-windows ;;
  esac
}

# --- the run -------------------------------------------------------------------------

stages=("$@")
((${#stages[@]})) || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  [ -n "$(folder_of "$stage")" ] || { echo "scripts/test.sh: no stage '$stage' (stages: ${all_stages[*]})" >&2; exit 2; }
done

started=$SECONDS
# Only what the stages named need (the aarch64 toolchain and the arm64 architecture for
# the aarch64 stage alone); apt-get's and dpkg's output goes to a log of its own, and
# ensure-packages.sh's line per step is shown under this one.
begin_stage "packages: what the stages ${stages[*]} need (scripts/ensure-packages.sh)" \
            packages build/packages.log
if step 'installed' env KORVANEL_PACKAGES_LOG="$PWD/build/apt.log" scripts/ensure-packages.sh "${stages[@]}"; then
  grep -v -e '^\$ ' -e '^$' "$stage_log" | sed 's/^/    /'
fi
end_stage

number=0
for stage in "${stages[@]}"; do
  number=$((number + 1))
  begin_stage "[$number/${#stages[@]}] $stage: $(describe "$stage")" "$stage" "$(folder_of "$stage")/$stage.log"
  "stage_$stage"
  end_stage
done

printf '\n=== summary\n'
printf '%-10s %6s %7s %7s %8s %7s  %s\n' stage tests passed failed skipped time result
printf '%s\n' "${rows[@]}"
printf '%-10s %6s %7s %7s %8s %7s\n' total $((total_passed + total_failed + total_skipped)) \
  "$total_passed" "$total_failed" "$total_skipped" "$(duration $((SECONDS - started)))"
((${#failed_stages[@]} == 0)) || printf 'failed: %s\n' "${failed_stages[@]}"
echo "$total_passed passed, $total_failed failed"
((${#failed_stages[@]} == 0))
