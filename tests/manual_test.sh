#!/usr/bin/env bash
# The manual page as man renders it: every section a user looks for is there,
# DIAGNOSTICS shows every message the program writes, and EXAMPLES holds the
# README's GNU make recipe.
# Usage: manual_test.sh TOP_DIR
set -euo pipefail
top=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; failed=1; }
failed=0
page=$(LC_ALL=C MANWIDTH=1000 man -l "$top/doc/incsift.1" 2>&1)
section() { printf '%s\n' "$page" | awk -v name="$1" '$0 == name { on = 1; next } /^[A-Z]/ { on = 0 } on'; }

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "SOURCE FILES" "INPUT FILES" OUTPUT \
  "EXIT STATUS" DIAGNOSTICS FILES LIMITS EXAMPLES COPYRIGHT "SEE ALSO"; do
  [ -n "$(section "$heading")" ] || fail "no section $heading"
done

# Each format the program hands to ReportError, with its conversions standing
# for the italic words of the page.
diagnostics=$(section DIAGNOSTICS | sed 's/^ *//')
while IFS= read -r format; do
  pattern=$(printf '%s' "$format" | sed -e 's/[][\.*^$+?(){}|]/\\&/g' -e 's/%l\{0,1\}[sd]/[a-zA-Z]+/g')
  printf '%s\n' "$diagnostics" | grep -Eqx -- "$pattern" || fail "DIAGNOSTICS does not show the message \"$format\""
done < <(cat "$top"/src/*.cpp | tr '\n' ' ' | grep -o 'ReportError("[^"]*"' |
         sed -e 's/^ReportError("//' -e 's/"$//' -e 's/\\n$//' | grep -vx '%s' | sort -u)

# The README's GNU make recipe, line by line, blanks squeezed.
squeeze() { sed -e 's/[[:space:]]\{1,\}/ /g' -e 's/^ //' -e 's/ $//' -e '/^$/d'; }
examples=$(section EXAMPLES | squeeze)
recipe=$(awk '/^### GNU make/ { on = 1; next } /^##/ { on = 0 }
              on && /^```/ { block = !block; next } on && block' "$top/README.md" | squeeze)
[ -n "$recipe" ] || fail "no GNU make recipe in the README"
while IFS= read -r line; do
  printf '%s\n' "$examples" | grep -qxF -- "$line" || fail "EXAMPLES lacks the README's line: $line"
done <<<"$recipe"

for page_ref in "make(1)" "makedepend(1)" "gcc(1)"; do
  section "SEE ALSO" | grep -qF "$page_ref" || fail "SEE ALSO does not name $page_ref"
done
[ "$failed" -eq 0 ] || exit 1
echo "manual test passed"
