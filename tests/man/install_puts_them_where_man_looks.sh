#!/bin/sh
# cmake --install into a scratch prefix: the driver and kcmd in bin, both manual pages
# in share/man/man1, where man finds them by name.
cmake=$1
build=$2
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for file in bin/korvanel bin/kcmd share/man/man1/korvanel.1 share/man/man1/kcmd.1; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
if command -v man >/dev/null; then
  for page in korvanel kcmd; do
    found=$(man -M "$prefix/share/man" -w "$page" 2>&1)
    [ "$found" = "$prefix/share/man/man1/$page.1" ] || { echo "man -w $page: $found"; status=1; }
  done
fi
exit $status
