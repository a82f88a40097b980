#!/usr/bin/env bash
# GNU make reads the rules incsift writes for the example tree and, after one
# file is touched, rebuilds exactly the targets whose closure holds it.
# Usage: make_test.sh INCSIFT EXAMPLE_DIR
set -euo pipefail
incsift=$1
example=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example"/* "$work"/
cd "$work"
mk() { make -s INCSIFT="$incsift" "$@" 2>/dev/null; }
fail() { echo "FAIL: $*"; exit 1; }

# Everything old, then a full build, then the products newer than it all.
touch -d '2001-01-01 00:00' ./*
built=$(mk | sort | tr '\n' ' ')
[ "$built" = "compile app.rc compile boot.asm compile io.c compile main.c compile video.cpp " ] ||
  fail "first build: $built"
touch -d '2002-01-01 00:00' ./*.obj ./*.res depend.mk
[ -z "$(mk)" ] || fail "second build was not empty"
make -q INCSIFT="$incsift" 2>/dev/null || fail "make -q: not up to date"

# The rules are continued lines where they are long: make must read them too.
"$incsift" -l30 main.c io.c video.cpp boot.asm app.rc > depend.mk 2>/dev/null
grep -q '\\$' depend.mk || fail "no continued line with -l30"
touch -d '2002-01-01 00:00' depend.mk

check() {
  local file=$1 expected=$2
  touch -d '2003-01-01 00:00' "$file"
  local wanted
  wanted=$(make -n INCSIFT="$incsift" 2>/dev/null | grep -o 'compile [^"]*' | sort | tr '\n' ' ')
  [ "$wanted" = "$expected" ] || fail "after touching $file: make -n wants '$wanted', expected '$expected'"
  touch -d '2001-01-01 00:00' "$file"
}
check palette.h "compile main.c compile video.cpp "
check ports.inc "compile boot.asm "
check macros.inc "compile boot.asm "
check io.h "compile io.c compile main.c "
check defs.h "compile app.rc compile io.c compile main.c compile video.cpp "
check resource.h "compile app.rc "
echo "make test passed"
