#!/usr/bin/env bash
# The manual page as man renders it: every section a user looks for is there,
# DIAGNOSTICS shows every message the program writes, and EXAMPLES holds the
# README's recipes for GNU make and wmake.
# Usage: manual_test.sh TOP_DIR INCSIFT
set -euo pipefail
# A grep -q that has found its line stops reading, and a writer on the other
# side of a pipe may then fail on its last write, which pipefail would count
# against the search: every search reads a here-string instead.
top=$(cd "$1" && pwd)
incsift=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fail() { echo "FAIL: $*"; failed=1; }
failed=0
page=$(LC_ALL=C MANWIDTH=1000 man -l "$top/doc/incsift.1" 2>&1)
section() { printf '%s\n' "$page" | awk -v name="$1" '$0 == name { on = 1; next } /^[A-Z]/ { on = 0 } on'; }

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "SOURCE FILES" "INPUT FILES" OUTPUT \
  "EXIT STATUS" DIAGNOSTICS FILES LIMITS EXAMPLES COPYRIGHT "SEE ALSO"; do
  [ -n "$(section "$heading")" ] || fail "no section $heading"
done

# Each message as the program writes it, provoked here, with the case's own
# text standing for the page's italic word.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#include "missing.h"\n' >"$scratch/warn.c"
printf '%0300d\n' 0 >"$scratch/long.c"
: >"$scratch/ok.c"
seq 16369 | sed 's/.*/#include "&.h"/' >"$scratch/many.c"
diagnostics=$(section DIAGNOSTICS | sed 's/^ *//')
escape() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }
# shows VARIABLES OUTPUT ARGUMENT...: incsift ARGUMENT... with its standard
# output sent to OUTPUT writes one message, which the page shows with each of
# the words VARIABLES in italics.
shows() {
  local variables=$1 output=$2
  shift 2
  local message
  message=$(cd "$scratch" && "$incsift" "$@" 2>&1 >"$output") || true
  [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] && [ -n "$message" ] ||
    { fail "incsift $* does not write one message: $message"; return; }
  local pattern variable
  pattern=$(escape "$message")
  for variable in $variables; do pattern=${pattern//"$(escape "$variable")"/[a-zA-Z]+}; done
  grep -Eqx -- "$pattern" <<<"$diagnostics" || fail "DIAGNOSTICS does not show \"$message\""
}
shows missing.h /dev/null warn.c
shows none.c /dev/null none.c
shows "long.c 1" /dev/null long.c
shows foo /dev/null foo
shows -x /dev/null -x
shows 0 /dev/null -t0 ok.c
shows x /dev/null -lx ok.c
shows x /dev/null --jobs=x ok.c
shows nmake /dev/null --make=nmake ok.c
shows "" /dev/null many.c
shows "" /dev/full ok.c
mkdir "$scratch/dir"
shows dir /dev/null --output=dir ok.c
shows two.mk /dev/null --output=one.mk --output=two.mk ok.c
shows "" /dev/null --depend-rule ok.c
shows "" /dev/null --output= ok.c

# The README's recipes for GNU make and wmake, line by line, blanks squeezed.
squeeze() { sed -e 's/[[:space:]]\{1,\}/ /g' -e 's/^ //' -e 's/ $//' -e '/^$/d'; }
examples=$(section EXAMPLES | squeeze)
for heading in "### GNU make" "### Open Watcom wmake"; do
  recipe=$(awk -v heading="$heading" '$0 == heading { on = 1; next } /^##/ { on = 0 }
                on && /^```/ { block = !block; next } on && block' "$top/README.md" | squeeze)
  [ -n "$recipe" ] || fail "no recipe under '$heading' in the README"
  while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$examples" || fail "EXAMPLES lacks the README's line: $line"
  done <<<"$recipe"
done

for page_ref in "make(1)" "makedepend(1)" "gcc(1)"; do
  grep -qF -- "$page_ref" <<<"$(section "SEE ALSO")" || fail "SEE ALSO does not name $page_ref"
done
[ "$failed" -eq 0 ] || exit 1
echo "manual test passed"
