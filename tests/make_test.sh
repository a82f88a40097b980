#!/usr/bin/env bash
# A make reads the rules incsift writes for the example tree and, after one
# file is touched, rebuilds exactly the targets whose closure holds it.
# Usage: make_test.sh INCSIFT EXAMPLE_DIR gnu|bsd|wmake [WMAKE]
set -euo pipefail
incsift=$1
example=$2
flavour=$3
wmake=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$example"/. "$work"/
cd "$work"
if [ "$flavour" = wmake ] && [ -z "$wmake" ]; then
  echo "skipped: no wmake, neither in ../shared/tools/wmake beside the project nor on the PATH"
  exit 77
fi
fail() { echo "FAIL ($flavour make): $*"; exit 1; }
continued='\\$'
if [ "$flavour" = gnu ]; then
  mk() { make -s INCSIFT="$incsift" "$@" 2>/dev/null; }
  depend() { :; }  # GNU make remakes depend.mk by itself
  rules=depend.mk
elif [ "$flavour" = bsd ]; then
  mk() { bmake -f Makefile.bsd INCSIFT="$incsift" "$@" 2>/dev/null; }
  depend() { mk depend >/dev/null; }
  rules=.depend
else
  # wmake, at the path the caller found it.
  # Open Watcom's touch, which the makefile calls, stands in as touch.
  mkdir "$work/.bin"
  printf '#!/bin/sh\nexec touch "$@"\n' >"$work/.bin/wtouch"
  chmod +x "$work/.bin/wtouch"
  export PATH="$work/.bin:$PATH"
  mk() { "$wmake" -h -f Makefile.wat INCSIFT="$incsift" "$@" 2>/dev/null; }
  depend() { mk depend >/dev/null; }
  rules=depend.mak
  continued='&$'
fi
wanted() { mk -n | grep -o 'compile [^"]*' | sort | tr '\n' ' '; }

# Everything old, then a full build, then the products newer than it all.
touch -d '2001-01-01 00:00' ./*
depend
built=$(mk | grep -o 'compile [^"]*' | sort | tr '\n' ' ')
[ "$built" = "compile app.rc compile boot.asm compile io.c compile main.c compile video.cpp " ] ||
  fail "first build: $built"
touch -d '2002-01-01 00:00' ./*.obj ./*.res "$rules"
[ -z "$(wanted)" ] || fail "a second build wants: $(wanted)"

# Long rules are continued lines: make must read those as well.
rm "$rules"
if [ "$flavour" = gnu ]; then
  mk depend.mk INCSIFT="$incsift -l30" >/dev/null
else
  mk depend INCSIFT="$incsift -l30" >/dev/null
fi
grep -q "$continued" "$rules" || fail "no continued line with -l30"
touch -d '2002-01-01 00:00' "$rules"

check() {
  local file=$1 expected=$2
  touch -d '2003-01-01 00:00' "$file"
  local got
  got=$(wanted)
  [ "$got" = "$expected" ] || fail "after touching $file: make -n wants '$got', expected '$expected'"
  touch -d '2001-01-01 00:00' "$file"
}
check palette.h "compile main.c compile video.cpp "
check ports.inc "compile boot.asm "
check macros.inc "compile boot.asm "
check io.h "compile io.c compile main.c "
check defs.h "compile app.rc compile io.c compile main.c compile video.cpp "
check resource.h "compile app.rc "
check io.c "compile io.c "
echo "$flavour make test passed"
