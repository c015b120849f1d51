#!/bin/sh
# cmake --install into a scratch prefix: the driver and kcmd in bin, both manual pages
# in share/man/man1, where man finds them by name; then the command_com component, which
# adds command.com as a relative link to the kcmd beside it (one program, not a second
# copy), listed for the uninstall, and which an install over an old copy replaces.
# After the build folder, the words of the build's emulator, for a cross build.
cmake=$1
build=$2
shift 2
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

command_com=$prefix/bin/command.com
cp "$prefix/bin/kcmd" "$command_com"  # a copy left by an older install
"$cmake" --install "$build" --prefix "$prefix" --component command_com >/dev/null || exit 1
if [ -L "$command_com" ]; then
  target=$(readlink "$command_com")
  [ "$target" = kcmd ] || { echo "command.com links to $target, not to kcmd beside it"; status=1; }
else
  echo "command.com is not a symbolic link"; status=1
fi
version=$("$@" "$command_com" --version 2>&1)
expected=$("$@" "$prefix/bin/kcmd" --version 2>&1)
[ "$version" = "$expected" ] && [ -n "$version" ] || { echo "command.com --version: $version (kcmd: $expected)"; status=1; }
# A built-in command, carried out by the interpreter started under the name command.com.
said=$("$@" "$command_com" /c REN 2>&1)
[ "$said" = "Invalid number of parameters" ] || { echo "command.com /c REN: $said"; status=1; }
grep -qx "$command_com" "$build/install_manifest_command_com.txt" ||
  { echo "command.com is not in install_manifest_command_com.txt"; status=1; }
exit $status
