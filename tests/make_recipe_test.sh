#!/usr/bin/env bash
# The README's make recipe, run as written, on a tree generated here in
# upper case, with a header that never exists. make builds the tree; after
# a header is deleted and another renamed (their includes edited out or
# renamed) it still builds and rebuilds exactly the targets that named
# them; after an include is added to a header the depend file is remade and
# names the new header; the header that never exists rebuilds nothing.
# incsift's runs are counted: "make clean" on a fresh tree runs it not at
# all, and after an edit that leaves the rules the same the next make runs
# it at most once and the one after not at all.
# For wmake, whose rules wrap at the default -l80 and then at -l40, each of
# several headers touched rebuilds exactly the targets that name it, and
# the same tree with --make=posix stops wmake.
# Usage: make_recipe_test.sh INCSIFT README gnu|bsd|wmake [WMAKE]
set -euo pipefail
incsift=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
readme=$2
flavour=$3
wmake=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$flavour" = wmake ] && [ -z "$wmake" ]; then
  echo "skipped: no wmake, neither in ../shared/tools/wmake beside the project nor on the PATH"
  exit 77
fi
fail() { echo "FAIL ($flavour make, the README's recipe): $*" >&2; exit 1; }

# The recipe: the first code block under the flavour's heading.
case $flavour in
  gnu) heading='### GNU make' ;;
  bsd) heading='### BSD make' ;;
  *) heading='### Open Watcom wmake' ;;
esac
recipe=$(awk -v heading="$heading" '$0 == heading { on = 1; next } /^#/ { on = 0 }
           on && /^```/ { if (block) exit; block = 1; next } on && block' "$readme")
[ -n "$recipe" ] || fail "no recipe under '$heading' in $readme"

# The recipe calls incsift by name: a stand-in that counts its runs.
mkdir "$work/bin"
printf '#!/bin/sh\necho run >>"%s/runs"\nexec "%s" "$@"\n' "$work" "$incsift" >"$work/bin/incsift"
chmod +x "$work/bin/incsift"
# Open Watcom's touch, which the wmake recipe calls.
printf '#!/bin/sh\nexec touch "$@"\n' >"$work/bin/wtouch"
chmod +x "$work/bin/wtouch"
export PATH="$work/bin:$PATH"
cd "$work"
: >runs
# runs: the runs of incsift since the last call.
runs() { wc -l <runs | tr -d ' '; : >runs; }

# The tree, as a DOS-era tree is on disk: upper-case names, CR LF lines.
src() { printf '%s\r\n' "$@" > "$file"; }
file=MAIN.C src '#include "DEFS.H"' '#include "VIDEO.H"' '#ifdef OS2' '#include "OS2.H"' '#endif' \
  '#include "KEYBOARD.H"' '#include "SOUNDDRV.H"' '#include "TIMERISR.H"'
file=IO.C src '#include "DEFS.H"' '#include "IO.H"'
file=GFX.C src '#include "VIDEO.H"' '#include "RT_VH_A.H"'
file=SND.ASM src 'INCLUDE PORTS.INC'
file=APP.RC src '#include "RES.H"' '#include "DEFS.H"'
file=DEFS.H src '#include "TYPES.H"'
file=VIDEO.H src '#include "PAL.H"'
file=PAL.H src '#include "COLORS.H"'
file=IO.H src '#include "OLD.H"'
for h in TYPES.H COLORS.H OLD.H RT_VH_A.H RES.H PORTS.INC KEYBOARD.H SOUNDDRV.H TIMERISR.H; do file=$h src '/* */'; done

SOURCES="MAIN.C IO.C GFX.C SND.ASM APP.RC"
TARGETS="MAIN.OBJ IO.OBJ GFX.OBJ SND.OBJ APP.RES"
if [ "$flavour" = gnu ]; then
  cat > Makefile <<EOF
SOURCES = $SOURCES
all: $TARGETS
%.OBJ: %.C ; @echo "compile \$<" && touch \$@
%.OBJ: %.ASM ; @echo "compile \$<" && touch \$@
%.RES: %.RC ; @echo "compile \$<" && touch \$@
clean: ; rm -f $TARGETS depend.mk
$recipe
EOF
  mk() { make "$@" 2>&1; }
  depend() { :; }  # GNU make remakes the depend file by itself
  rules=depend.mk
elif [ "$flavour" = bsd ]; then
  cat > Makefile <<EOF
SOURCES = $SOURCES
.SUFFIXES: .C .ASM .RC .OBJ .RES
all: $TARGETS
.C.OBJ .ASM.OBJ .RC.RES:
	@echo "compile \${.IMPSRC}" && touch \${.TARGET}
clean:
	rm -f $TARGETS .depend
$recipe
EOF
  mk() { bmake "$@" 2>&1; }
  depend() { mk depend; }
  rules=.depend
else
  compile=$(printf '\t@echo compile $[.\n\t@%%create $@')
  cat > makefile <<EOF
SOURCES = $SOURCES
.EXTENSIONS:
.EXTENSIONS: .OBJ .RES .C .ASM .RC
all: $TARGETS .SYMBOLIC
.C.OBJ:
$compile
.ASM.OBJ:
$compile
.RC.RES:
$compile
clean: .SYMBOLIC
	rm -f $TARGETS depend.mak
$recipe
EOF
  mk() { "$wmake" -h "$@" 2>&1; }
  depend() { mk depend; }
  rules=depend.mak
fi
makefile=$([ "$flavour" = wmake ] && echo makefile || echo Makefile)
compiled() { grep -o 'compile [^"]*' | sort | tr '\n' ' ' || true; }

# Time moves on a minute for every edit, and every make's products are
# given the time after it, so that the order of the times is never in doubt.
now=978307200  # 2001-01-01
edit() { now=$((now + 60)); touch -d "@$now" "$@"; }
settle() { now=$((now + 60)); touch -d "@$now" ./*.OBJ ./*.RES "$rules"; }
build() {
  local out
  out=$(depend && mk) || fail "make failed: $out"
  case $out in *"No rule to make target"*|*"don't know how to make"*|*"Error("*) fail "$out" ;; esac
  printf '%s\n' "$out"
}

touch -d "@$now" ./*
# A goal that builds nothing does without the rules.
out=$(mk clean) || fail "make clean failed: $out"
[ "$(runs)" = 0 ] || fail "make clean on a fresh tree runs incsift: $out"
[ ! -e "$rules" ] || fail "make clean on a fresh tree leaves $rules"
built=$(build | compiled)
[ "$built" = "compile APP.RC compile GFX.C compile IO.C compile MAIN.C compile SND.ASM " ] ||
  fail "first build: $built"
settle
grep -q 'OS2.H' "$rules" && fail "the rules name OS2.H, which never exists"

# Nothing to do: not even the depend file is remade, and the header that
# never exists rebuilds nothing.
runs >/dev/null
out=$(build)
[ -z "$(printf '%s\n' "$out" | compiled)" ] || fail "a second build compiles: $out"
[ "$(runs)" = 0 ] || fail "a second build runs incsift: $out"

# OLD.H deleted and its include edited out of IO.H; COLORS.H renamed to
# TINTS.H and PAL.H edited to match.
rm OLD.H
printf '/* no more */\r\n' > IO.H
mv COLORS.H TINTS.H
printf '#include "TINTS.H"\r\n' > PAL.H
edit IO.H PAL.H TINTS.H
built=$(build | compiled)
[ "$built" = "compile GFX.C compile IO.C compile MAIN.C " ] ||
  fail "after deleting OLD.H and renaming COLORS.H: $built"
settle
grep -qE 'OLD\.H|COLORS\.H' "$rules" && fail "the rules still name OLD.H or COLORS.H"
grep -q 'TINTS.H' "$rules" || fail "the rules do not name TINTS.H"
[ -z "$(build | compiled)" ] || fail "a build after that one compiles again"
settle

# An include added to an upper-case header: the depend file is remade and
# names it, and the new header counts from then on.
printf '#include "EXTRA.H"\r\n' >> RT_VH_A.H
printf '/* */\r\n' > EXTRA.H
edit RT_VH_A.H EXTRA.H
built=$(build | compiled)
[ "$built" = "compile GFX.C " ] || fail "after an include added to RT_VH_A.H: $built"
grep -q 'EXTRA.H' "$rules" || fail "the depend file was not remade with EXTRA.H"
settle
edit EXTRA.H
built=$(build | compiled)
[ "$built" = "compile GFX.C " ] || fail "after touching EXTRA.H: $built"
settle

# Edits that leave the rules the same, of a header and of the makefile: the
# next make runs incsift once at most, and rebuilds what the header affects;
# the one after runs nothing.
printf '/* widened */\r\n' >>TYPES.H
edit TYPES.H
cp "$rules" "$work/rules.before"
runs >/dev/null
built=$(build | compiled)
[ "$built" = "compile APP.RC compile IO.C compile MAIN.C " ] || fail "after an edit of TYPES.H: $built"
cmp -s "$rules" "$work/rules.before" || fail "an edit of TYPES.H changed the rules"
count=$(runs)
[ "$count" -le 1 ] || fail "the make after an edit of TYPES.H runs incsift $count times"
out=$(build)
[ -z "$(printf '%s\n' "$out" | compiled)" ] || fail "the make after that compiles: $out"
[ "$(runs)" = 0 ] || fail "the second make after an edit of TYPES.H runs incsift: $out"
edit "$makefile"
out=$(build)
[ -z "$(printf '%s\n' "$out" | compiled)" ] || fail "an edit of the makefile compiles: $out"
count=$(runs)
[ "$count" -le 1 ] || fail "the make after an edit of the makefile runs incsift $count times"
out=$(build)
[ "$(runs)" = 0 ] || fail "the second make after an edit of the makefile runs incsift: $out"
if [ "$flavour" = wmake ]; then
  # Each header touched rebuilds exactly the targets whose rules name it.
  touched() {
    local header expected
    while read -r header expected; do
      settle
      edit "$header"
      built=$(build | compiled)
      [ "$built" = "$expected " ] || fail "$1: after touching $header: '$built', expected '$expected '"
    done <<'TABLE'
TYPES.H compile APP.RC compile IO.C compile MAIN.C
TINTS.H compile GFX.C compile MAIN.C
KEYBOARD.H compile MAIN.C
TIMERISR.H compile MAIN.C
IO.H compile IO.C
RES.H compile APP.RC
PORTS.INC compile SND.ASM
TABLE
  }
  grep -q ' &$' "$rules" || fail "no rule wraps at -l80"
  grep -q '\\$' "$rules" && fail "a line of the rules ends in a backslash"
  touched "-l80"
  wrapped=$(grep -c ' &$' "$rules")

  # The same at -l40, once wmake depend has written the rules again.
  rm bin/incsift
  printf '#!/bin/sh\necho run >>"%s/runs"\nexec "%s" -l40 "$@"\n' "$work" "$incsift" > bin/incsift
  chmod +x bin/incsift
  settle
  edit makefile
  built=$(build | compiled)
  [ -z "$built" ] || fail "new rules at -l40 compile: $built"
  [ "$(grep -c ' &$' "$rules")" -gt "$wrapped" ] || fail "the rules at -l40 wrap no more than at -l80"
  touched "-l40"

  # The same tree with the rules for the makes that read a backslash
  # (without the depend rule, whose continuation lines wmake would take
  # for a second list of commands for depend.mak, an error of its own).
  "$incsift" --make=posix --phony-headers --omit-missing --output="$rules" $SOURCES 2>/dev/null
  grep -q '\\$' "$rules" || fail "--make=posix wraps no rule"
  status=0
  out=$(mk) || status=$?
  [ "$status" -eq 4 ] || fail "wmake on the rules of --make=posix ends with status $status: $out"
  case $out in *'Error(F38): (\) does not exist'*) ;; *) fail "wmake on the rules of --make=posix: $out" ;; esac
fi
echo "$flavour make test of the README's recipe passed"
