#!/usr/bin/env bash
# Builds DOSBox 0.74-3 for Windows, once, from Debian's source packages with MinGW-w64,
# for the Windows build's tests under wine (a test tool: the driver ships no emulator).
# No Windows DOSBox can be downloaded here, and a Windows program under wine that starts
# the Linux dosbox gets no process handle to wait on, kill or put in a job; Debian's
# sources of SDL 1.2, SDL_net 1.2 and DOSBox 0.74-3 cross-build into one static
# dosbox.exe that needs no DLL beside it.
#
#   scripts/windows-dosbox.sh           prints the path of dosbox.exe, building it first
#                                       when it is not there yet
#   scripts/windows-dosbox.sh --check   the same, then runs a DOS program in it under
#                                       wine (headless) and says whether it ran
#
#   KORVANEL_DOSBOX=$(scripts/windows-dosbox.sh) ...
#
# The build is kept outside the clone, keyed by DOSBox's version, so that CI and later
# runs reuse it: ${XDG_CACHE_HOME:-~/.cache}/korvanel/dosbox-windows-0.74-3/ (dosbox.exe,
# BUILT with the Debian source versions, the licences, the build's log). Delete that
# folder to build again. KORVANEL_CACHE names another folder for it; KORVANEL_JOBS the
# number of parallel compiles (default: the processors this process may use).
#
# Needs: x86_64-w64-mingw32-gcc/g++ (g++-mingw-w64-x86-64-posix), make, apt-get and
# dpkg-source (dpkg-dev) for the sources, and the network for Debian's source archive.
# Nothing is installed and the machine's apt state is not touched: the deb-src entries
# are a list of the script's own, made from the machine's Debian entries, in the build
# folder. --check needs wine and nasm.
#
# Each step prints one line on standard error; its output goes to the build's log. On a
# failure the script names the step, shows the errors and the log's end, and leaves the
# build folder (with the log) for a look; standard output then stays empty.
set -uo pipefail

dosbox_version=0.74-3 # the upstream version: the cache's key
host=x86_64-w64-mingw32
cache_root=${KORVANEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvanel}
target=$cache_root/dosbox-windows-$dosbox_version
work=$target.build
log=$work/build.log
jobs=${KORVANEL_JOBS:-$(nproc)}
check=false
case "${1:-}" in
  '') ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

duration() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
fail() { echo "windows-dosbox: $*" >&2; exit 1; }

# One line per step: what it does, ok or FAILED, its time. A failure ends the script.
step() { # label command...
  local label=$1 started=$SECONDS status
  shift
  printf '  %-34s' "$label" >&2
  { printf '\n=== %s\n$ %s\n' "$label" "$*"; ("$@"); } >>"$log" 2>&1
  status=$?
  if ((status == 0)); then
    printf 'ok      %6s\n' "$(duration $((SECONDS - started)))" >&2
    return 0
  fi
  printf 'FAILED  %6s\n' "$(duration $((SECONDS - started)))" >&2
  {
    echo "windows-dosbox: \"$label\" failed (exit status $status); the whole log: $log"
    grep -E -m 20 'error:|Error [0-9]|E: |undefined reference|No such file' "$log" | sed 's/^/  | /'
    echo '  | ... the end of the log:'
    tail -n 15 "$log" | sed 's/^/  | /'
  } >&2
  exit 1
}

# --- checking what is built ------------------------------------------------------------

# A .COM program that writes OUT.TXT, run in dosbox.exe under wine with neither window
# nor sound (SDL's dummy drivers) in a wine prefix of its own, removed afterwards.
check_under_wine() { # dosbox.exe folder
  local exe=$1 folder=$2
  mkdir -p "$folder/c" || return
  cat >"$folder/w.asm" <<'EOF'
        org 100h
        mov ah, 3Ch             ; create OUT.TXT
        xor cx, cx
        mov dx, name
        int 21h
        jc failed
        mov bx, ax
        mov ah, 40h             ; write the text
        mov cx, length
        mov dx, text
        int 21h
        mov ah, 3Eh
        int 21h
failed: mov ax, 4C00h
        int 21h
name:   db 'OUT.TXT', 0
text:   db 'written by DOS', 13, 10
length  equ $ - text
EOF
  nasm -f bin -o "$folder/c/W.COM" "$folder/w.asm" || return
  # With -noconsole DOSBox writes its messages into stdout.txt and stderr.txt in its
  # current folder: the check's own.
  cd "$folder" || return
  local status=0
  WINEPREFIX=$folder/wine WINEDEBUG=-all SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 300 wine "$exe" -noconsole -c "mount c \"$folder/c\"" -c c: -c W.COM -c exit || status=$?
  WINEPREFIX=$folder/wine wineserver -w 2>/dev/null
  ((status == 0)) || { echo "dosbox.exe under wine ended with status $status"; return 1; }
  cat stdout.txt stderr.txt 2>/dev/null
  [ "$(cat "$folder/c/OUT.TXT" 2>/dev/null)" = $'written by DOS\r' ] ||
    { echo "the DOS program's file is missing or wrong: $folder/c/OUT.TXT"; return 1; }
}

check_step() { # dosbox.exe
  if ! command -v wine >/dev/null || ! command -v nasm >/dev/null; then
    echo "  check under wine: skipped, wine or nasm is not installed" >&2
    return 0
  fi
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-dosbox-check.XXXXXX") || fail "no temporary folder"
  step 'check under wine (a DOS program)' check_under_wine "$1" "$folder"
  rm -rf "$folder"
}

if [ -f "$target/BUILT" ] && [ -f "$target/dosbox.exe" ]; then
  if $check; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-dosbox-check-log.XXXXXX") log=$work/check.log
    check_step "$target/dosbox.exe"
    rm -rf "$work"
  fi
  echo "$target/dosbox.exe"
  exit 0
fi

# --- building it -------------------------------------------------------------------------

for program in $host-gcc $host-g++ $host-strip make apt-get dpkg-source; do
  command -v "$program" >/dev/null ||
    fail "$program is missing (Debian: apt-get install g++-mingw-w64-x86-64-posix make dpkg-dev)"
done

mkdir -p "$cache_root" || fail "cannot make $cache_root"
# Two runs at once (two CI jobs on one machine) build it once: the second waits here.
if command -v flock >/dev/null; then
  exec 9>"$target.lock" && flock 9 || fail "cannot lock $target.lock"
  if [ -f "$target/BUILT" ] && [ -f "$target/dosbox.exe" ]; then
    echo "$target/dosbox.exe"
    exit 0
  fi
fi

rm -rf "$work" && mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" \
  "$work/sources" || fail "cannot make $work"
: >"$log"
prefix=$work/prefix
echo "windows-dosbox: building DOSBox $dosbox_version for Windows once, into $target (log: $log)" >&2

# The deb-src entries: the machine's own Debian entries (deb822 .sources files and
# one-line lists) with their type changed, so that the sources come from the same
# mirror and release as its packages; with none, Debian's own archive for its release.
deb_src_entries() {
  local out=$work/apt/sources.list.d/debian-src.sources file
  : >"$out"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # A paragraph is kept when its URIs name a Debian archive.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*\/debian/ { gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file" >>"$out"
  done
  local lists=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && lists+=("$file"); done
  ((${#lists[@]})) && sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\/debian.*\)/deb-src \1/p' "${lists[@]}" \
    >"$work/apt/sources.list.d/debian-src.list"
  if ! grep -q . "$out" "$work/apt/sources.list.d/debian-src.list" 2>/dev/null; then
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "no Debian entry in the apt sources and no release name"; return 1; }
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\n' "$codename" >"$out"
    echo "no Debian entry in the apt sources: using deb.debian.org for $codename"
  fi
  cat "$work"/apt/sources.list.d/*
}

apt_own=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
         -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
# As root apt hands the download to its own user, who may not write the build folder.
[ "$(id -u)" -ne 0 ] || apt_own+=(-o APT::Sandbox::User=root)

fetch_sources() {
  apt-get "${apt_own[@]}" update || return
  (cd "$work/sources" && apt-get "${apt_own[@]}" source --download-only libsdl1.2 libsdl-net1.2 dosbox) || return
  local version
  version=$(sed -n 's/^Version: //p' "$work"/sources/dosbox_*.dsc)
  case "$version" in
    "$dosbox_version"-*) ;;
    *) echo "Debian's dosbox source is $version, not $dosbox_version: change dosbox_version in $0"; return 1 ;;
  esac
}

# dpkg-source applies Debian's patches. They touch no build script that matters (one
# spelling fix in DOSBox's acinclude.m4), but their newer times would make make run
# autoconf and automake: the generated files are given later times than the sources.
unpack_sources() {
  local dsc
  for dsc in "$work"/sources/*.dsc; do
    (cd "$work/sources" && dpkg-source --no-check -x "$dsc") || return
  done
  local folder
  for folder in "$work"/sources/*/; do
    find "$folder" \( -name configure.ac -o -name configure.in -o -name Makefile.am -o -name acinclude.m4 \) \
      -exec touch -d '-2 minutes' {} +
    find "$folder" -name aclocal.m4 -exec touch -d '-1 minute' {} +
    find "$folder" \( -name configure -o -name Makefile.in -o -name config.h.in \) -exec touch {} +
  done
}

source_folder() { local folder; folder=$(ls -d "$work"/sources/"$1"-*/ 2>/dev/null | head -n 1); echo "${folder%/}"; }

# SDL 1.2 and SDL_net as static libraries in the build's own prefix. Without DirectX
# SDL uses the GDI and waveout drivers (MinGW has no DirectX headers for SDL 1.2);
# without the stdio redirection DOSBox's messages go to standard output and error
# instead of stdout.txt and stderr.txt beside the program.
build_sdl() {
  cd "$(source_folder libsdl1.2)" &&
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
      --disable-directx --disable-stdio-redirect &&
    make -j"$jobs" && make install
}

build_sdl_net() {
  cd "$(source_folder sdl-net1.2)" &&
    PATH=$prefix/bin:$PATH ./configure --host=$host --prefix="$prefix" --with-sdl-prefix="$prefix" \
      --disable-shared --enable-static --disable-gui &&
    make -j"$jobs" && make install
}

# DOSBox finds SDL_net (so the serial port's nullmodem is there) and links it all
# statically, the compiler's run-times too. -fpermissive: two pointer-to-int casts in
# midi_win32.h are errors on 64-bit Windows otherwise. The static SDL_net needs the IP
# helper library after itself on the link line, where LIBS alone cannot put it.
configure_dosbox() {
  cd "$(source_folder dosbox)" &&
    PATH=$prefix/bin:$PATH ./configure --host=$host --with-sdl-prefix="$prefix" \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib -static -static-libgcc -static-libstdc++"
}

build_dosbox() {
  cd "$(source_folder dosbox)" || return
  local libs
  libs="$(sed -n 's/^LIBS = //p' src/Makefile) -liphlpapi"
  make -j"$jobs" CXXFLAGS="-O2 -fpermissive" LIBS="$libs" &&
    $host-strip -o "$work/dosbox.exe" src/dosbox.exe
}

# What the folder keeps: the program, what it was built from, the licences of what is in it.
keep_build() {
  local done_folder=$work/done
  mkdir -p "$done_folder" && mv "$work/dosbox.exe" "$done_folder/" || return
  cp "$(source_folder dosbox)/COPYING" "$done_folder/COPYING.dosbox" &&
    cp "$(source_folder libsdl1.2)/COPYING" "$done_folder/COPYING.SDL" &&
    cp "$(source_folder sdl-net1.2)/COPYING" "$done_folder/COPYING.SDL_net" || return
  {
    echo "DOSBox $dosbox_version for Windows (x86-64), built by scripts/windows-dosbox.sh on $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "from Debian's sources:"
    sed -n 's/^Source: /  /p; s/^Version: /    /p' "$work"/sources/*.dsc | paste - -
    echo "compiler: $($host-g++ --version | head -n 1)"
  } >"$done_folder/BUILT"
}

started=$SECONDS
step "Debian's deb-src entries" deb_src_entries
step "fetch Debian's sources" fetch_sources
step 'unpack them (with the patches)' unpack_sources
step 'SDL 1.2' build_sdl
step 'SDL_net 1.2' build_sdl_net
step 'configure DOSBox' configure_dosbox
step 'build DOSBox' build_dosbox
step 'keep dosbox.exe' keep_build
if $check || command -v wine >/dev/null; then check_step "$work/done/dosbox.exe"; fi
# The finished folder appears whole or not at all.
cp "$log" "$work/done/build.log" && rm -rf "$target" && mv "$work/done" "$target" ||
  fail "cannot move the build to $target"
rm -rf "$work"
echo "windows-dosbox: built in $(duration $((SECONDS - started)))" >&2
echo "$target/dosbox.exe"
