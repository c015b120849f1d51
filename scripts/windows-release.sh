#!/usr/bin/env bash
# Makes the Windows release zip from a Windows build folder:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
#   cmake --build build-windows --target korvanel kcmd
#   scripts/windows-release.sh [build-windows [output.zip]]
#
# The zip holds one folder, korvanel-<version>-windows-x86_64, with korvanel.exe and
# kcmd.exe, README.txt (the README), docs\ (the other pages) and man\ (the two manual
# pages as text), every text file with CR LF line ends for the editors of Windows. The
# version and the pages come from the source tree the build folder was made from. The
# programs are checked before they are packed: 64-bit Windows programs that need no DLL
# of the compiler's (lib*.dll: libstdc++, libgcc, winpthread, MPFR, GMP) beside them;
# with wine here, each one is also started alone in a folder of its own (--version).
# The programs go in stripped. The zip's file times are those of the tree's last
# commit, so that the same tree and build give the same bytes. Prints the zip's path
# (by default in the build folder); what went wrong goes to standard error.
#
# Needs: zip, x86_64-w64-mingw32-objdump and -strip (binutils-mingw-w64-x86-64: the
# DLL check, the programs stripped of their symbols), groff (the manual pages); wine
# for the start check (skipped, with a word, without it).
set -uo pipefail

build=${1:-build-windows}
zip_file=${2:-}
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip

fail() { echo "windows-release: $*" >&2; exit 1; }
[ $# -le 2 ] || fail "usage: $0 [build-folder [output.zip]]"

cache=$build/CMakeCache.txt
[ -f "$cache" ] || fail "$build is no CMake build folder (no CMakeCache.txt); make one with
  cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake && cmake --build $build --target korvanel kcmd"
source_dir=$(sed -n 's/^korvanel_SOURCE_DIR:STATIC=//p' "$cache")
[ -d "$source_dir" ] || fail "$cache names no korvanel source folder"
version=$(sed -n 's/^project(korvanel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source_dir/CMakeLists.txt"
for program in "$objdump" "$strip" groff zip; do
  command -v "$program" >/dev/null || fail "$program is missing (Debian: apt-get install binutils-mingw-w64-x86-64 groff zip)"
done

name=korvanel-$version-windows-x86_64
# The time every file of the zip gets, and strip the programs' link time (by
# SOURCE_DATE_EPOCH): the tree's last commit. A zip keeps local times: all is done in
# UTC, on every machine alike.
export TZ=UTC
epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || epoch=''
[ -n "$epoch" ] || epoch=$(date -r "$source_dir/CMakeLists.txt" +%s)
stamp=$(date -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')
[ -n "$zip_file" ] || zip_file=$build/$name.zip
stage=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-release.XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder/docs" "$folder/man"

# --- the programs ------------------------------------------------------------------------

for exe in korvanel.exe kcmd.exe; do
  [ -f "$build/$exe" ] || fail "$build/$exe is missing: is $build a Windows build? (cmake --build $build --target korvanel kcmd)"
  format=$("$objdump" -f "$build/$exe" 2>/dev/null | sed -n 's/.*file format //p')
  [ "$format" = pei-x86-64 ] || fail "$build/$exe is no 64-bit Windows program (${format:-not an object file})"
  # Windows finds its own DLLs; the compiler's would have to be shipped beside the program.
  compiler_dlls=$("$objdump" -p "$build/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | grep -i '^lib.*\.dll$')
  [ -z "$compiler_dlls" ] || fail "$exe needs $(echo $compiler_dlls) beside it: build with the static run-times (cmake/x86_64-w64-mingw32.cmake)"
  SOURCE_DATE_EPOCH=$epoch "$strip" -o "$folder/$exe" "$build/$exe" || fail "cannot strip $build/$exe"
done

# Started from a folder of their own, the programs find nothing but Windows' DLLs.
if command -v wine >/dev/null; then
  wine_prefix=$stage/wine
  run_alone() { # exe argument
    (cd "$folder" && WINEPREFIX=$wine_prefix WINEDEBUG=-all timeout 120 wine "$1" "$2" 2>>"$stage/wine.log")
  }
  answer=$(run_alone korvanel.exe --version) || fail "korvanel.exe --version failed under wine: $answer $(tail -n 5 "$stage/wine.log")"
  case "$answer" in korvanel*"$version"*) ;; *) fail "korvanel.exe --version under wine said: $answer" ;; esac
  answer=$(run_alone kcmd.exe --version) || fail "kcmd.exe --version failed under wine: $answer $(tail -n 5 "$stage/wine.log")"
  case "$answer" in kcmd*"$version"*) ;; *) fail "kcmd.exe --version under wine said: $answer" ;; esac
  WINEPREFIX=$wine_prefix wineserver -w 2>/dev/null
  rm -rf "$wine_prefix"
  echo "windows-release: korvanel.exe and kcmd.exe start alone under wine" >&2
else
  echo "windows-release: wine is not installed: the programs were not started" >&2
fi

# --- the pages ---------------------------------------------------------------------------

crlf() { sed 's/\r$//; s/$/\r/'; }
# The pages link to one another by their names; the README is README.txt here.
crlf <"$source_dir/README.md" >"$folder/README.txt"
for page in "$source_dir"/docs/*.md; do
  sed 's/\.\.\/README\.md/..\/README.txt/g' "$page" | crlf >"$folder/docs/$(basename "$page")"
done
for page in "$source_dir"/man/*.1; do
  # Plain text: no overstriking, no colours.
  GROFF_NO_SGR=1 groff -man -rHY=0 -Tutf8 -P-cbou "$page" 2>/dev/null | crlf >"$folder/man/$(basename "$page" .1).txt" ||
    fail "groff could not set $page"
done

# --- the zip -----------------------------------------------------------------------------

zip_file=$(realpath -m "$zip_file")
rm -f "$zip_file"
# -X: no extra fields (owners, access times), only what a zip of Windows' own holds.
(cd "$stage" && find "$name" -exec touch -d "$stamp" {} + && LC_ALL=C find "$name" -type f | LC_ALL=C sort >files &&
  zip -X -D -q -9 "$zip_file" -@ <files) || fail "zip could not write $zip_file"
echo "windows-release: $(cd "$stage" && wc -l <files) files, $(du -h "$zip_file" | cut -f1)" >&2
echo "$zip_file"
