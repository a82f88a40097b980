#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR, lints it, installs it into a
# private root, runs the installed program on the example tree, reads its
# manual page, and removes it again. The system's own dpkg database and any
# incsift installed on it are left as they are; no root needed.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
host_state() {
  dpkg-query -W -f='${Status} ${Version}\n' incsift 2>/dev/null || echo "not installed"
  for f in /usr/bin/incsift /usr/local/bin/incsift; do [ ! -e "$f" ] || md5sum "$f"; done
}
before=$(host_state)

rm -f "$build"/incsift_*.deb
packed=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$packed"; fail "cpack could not build the package"; }
deb=$(ls "$build"/incsift_*.deb)
version=$(dpkg-deb -f "$deb" Version)

# What lintian finds, errors and warnings, fails the test.
if command -v lintian >/dev/null; then
  lint=$(lintian --allow-root --fail-on error,warning "$deb" 2>&1) ||
    { echo "$lint"; fail "lintian reports errors or warnings"; }
  echo "lintian: ${lint:-no tags}"
else
  echo "lintian is not installed (Debian: apt-get install lintian): the package is not linted"
fi
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/incsift/changelog.Debian.gz | gzip -dc)
[ "$(printf '%s\n' "$changelog" | head -n 1)" = "incsift ($version) unstable; urgency=medium" ] ||
  fail "the changelog's latest entry is not version $version: $(printf '%s\n' "$changelog" | head -n 1)"

# A root of its own, with an empty dpkg database and log: dpkg installs and
# removes the package there exactly as it would on the system. The host's
# libraries are not in that database, hence --force-depends.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
pdpkg() { dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-not-root "$@" >/dev/null 2>&1; }
pdpkg --force-depends -i "$deb" || fail "dpkg cannot install $(basename "$deb")"

[ "$(PATH="$root/usr/bin:$PATH" command -v incsift)" = "$root/usr/bin/incsift" ] ||
  fail "the package puts no incsift in usr/bin"
cd "$top/examples/dos-tree"
sources="main.c io.c video.cpp boot.asm app.rc"
installed=$("$root/usr/bin/incsift" $sources 2>/dev/null)
built=$("$build/incsift" $sources 2>/dev/null)
[ -n "$installed" ] && [ "$installed" = "$built" ] || fail "the installed program writes other rules"
export MANPATH="$root/usr/share/man"
[ "$(man -w incsift)" = "$root/usr/share/man/man1/incsift.1.gz" ] || fail "man cannot find incsift"
man incsift 2>/dev/null | grep -q '^SYNOPSIS' || fail "man incsift does not show the page"
unset MANPATH

pdpkg -r incsift || fail "dpkg cannot remove incsift"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "files left after removal: $left"
[ "$(host_state)" = "$before" ] || fail "the system's incsift changed: was '$before', is '$(host_state)'"
echo "package test passed: $(basename "$deb")"
