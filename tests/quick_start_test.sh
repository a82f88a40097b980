#!/usr/bin/env bash
# The README's first quick-start command as a new user meets it: in a fresh
# clone, on a machine without GoogleTest (hidden from CMake here), it builds
# incsift and prints the example tree's rules, with the tree's one warning
# written once; the README's ctest line then fails instead of passing on no
# test, and configure with GoogleTest says that the tests are on.
# Usage: quick_start_test.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A clone of the checkout, with its uncommitted changes to tracked files
# applied so that the test sees what the developer sees; a tree that is not
# a git checkout of its own is copied without its build directories.
tree=$work/incsift
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  git clone -q "$src" "$tree"
  changes=$(git -C "$src" diff HEAD --binary)
  [ -z "$changes" ] || printf '%s\n' "$changes" | git -C "$tree" apply
else
  mkdir "$tree"
  tar -C "$src" --exclude='./build*' -cf - . | tar -C "$tree" -xf -
fi

# The first code block under "Quick start", one line.
command=$(awk '/^## Quick start/ { inside = 1 }
               inside && /^```/ { if (block) exit; block = 1; next }
               block { print }' "$tree/README.md")
[ "$(printf '%s\n' "$command" | wc -l)" -eq 1 ] || fail "the first quick-start command is not one line: $command"
configure='cmake -S . -B build '
case $command in
  "$configure"*) ;;
  *) fail "the first quick-start command does not begin with '$configure': $command" ;;
esac
command="${configure}-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON ${command#"$configure"}"

echo "in a fresh clone: $command"
status=0
(cd "$tree" && env -u INCSIFT -u MAKEFLAGS -u MFLAGS -u MAKELEVEL bash -c "$command") \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/out" "$work/err"; fail "the command failed with status $status"; }

expected=$(printf '%s\n' \
  'main.obj:		main.c defs.h io.h video.h palette.h' \
  'io.obj:			io.c io.h port.h defs.h' \
  'video.obj:		video.cpp video.h defs.h palette.h' \
  'boot.obj:		boot.asm macros.inc ports.inc' \
  'app.res:		app.rc resource.h defs.h')
rules=$(tail -n 5 "$work/out")
[ "$rules" = "$expected" ] || { cat "$work/out"; fail "it does not end with the example's rules"; }
grep -qxF -- '-- Tests: off, GoogleTest not found (Debian: apt-get install libgtest-dev)' "$work/out" ||
  { cat "$work/out"; fail "configure does not say that the tests are off and what to install"; }
[ ! -e "$tree/build/tests" ] || fail "the tests were configured without GoogleTest"

# The README's ctest line in that build, which has no tests, fails rather
# than passing on nothing.
ctest_line=$(grep -o '`ctest --test-dir build[^`]*`' "$tree/README.md" | tr -d '`')
[ "$(printf '%s\n' "$ctest_line" | wc -l)" -eq 1 ] && [ -n "$ctest_line" ] ||
  fail "the README does not give one ctest line: $ctest_line"
if (cd "$tree" && bash -c "$ctest_line") >"$work/ctest" 2>&1; then
  cat "$work/ctest"
  fail "the README's ctest line passes in a build without tests: $ctest_line"
fi
grep -q 'No tests were found' "$work/ctest" || { cat "$work/ctest"; fail "ctest does not say that it found no tests"; }

# With GoogleTest in reach, configure says the tests are on.
(cd "$tree" && cmake -S . -B build-tests) >"$work/configure" 2>&1 || { cat "$work/configure"; fail "configure fails"; }
grep -qxF -- '-- Tests: on' "$work/configure" || { cat "$work/configure"; fail "configure does not say that the tests are on"; }
messages=$(grep '^incsift' "$work/err" || true)
[ "$messages" = "incsift: Warning: can't open 'port.h'" ] ||
  { cat "$work/err"; fail "incsift's messages are not the one warning, once"; }
echo "quick start test passed"
