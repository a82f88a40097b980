#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR, installs it, runs the installed
# program on the example tree and reads its manual page, then removes it.
# Needs root. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }

if dpkg -s incsift >/dev/null 2>&1; then dpkg -r incsift >/dev/null; fi
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/incsift_*.deb | head -n 1)
dpkg -i "$deb" >/dev/null
trap 'dpkg -r incsift >/dev/null 2>&1 || true' EXIT

[ "$(command -v incsift)" = /usr/bin/incsift ] || fail "incsift is not on the PATH"
cd "$top/examples/dos-tree"
sources="main.c io.c video.cpp boot.asm app.rc"
installed=$(incsift $sources 2>/dev/null)
built=$("$build/incsift" $sources 2>/dev/null)
[ -n "$installed" ] && [ "$installed" = "$built" ] || fail "the installed program writes other rules"
man -w incsift >/dev/null || fail "man cannot find incsift"
man incsift 2>/dev/null | grep -q '^SYNOPSIS' || fail "man incsift does not show the page"

dpkg -r incsift >/dev/null
trap - EXIT
! command -v incsift >/dev/null || fail "incsift is still installed after removal"
echo "package test passed: $(basename "$deb")"
