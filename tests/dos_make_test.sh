#!/usr/bin/env bash
# A DOS-style tree, generated here: every include line names its file in
# upper case with backslashes, while the files on disk are in lower or mixed
# case, and one header has a line longer than 254 characters. A make reads
# the rules that "incsift --dos-names --long-lines @sources.rsp" writes for
# it and, after each header is touched, rebuilds exactly the targets whose
# closure holds that header; GNU make finds every prerequisite of the
# depend rule of sources given in upper case with backslashes.
# Usage: dos_make_test.sh INCSIFT gnu|bsd
set -euo pipefail
. "$(dirname "$0")/make_tree.sh"
incsift=$1
flavour=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL ($flavour make, DOS tree): $*"; exit 1; }

# The headers as they are on disk, and what each includes (by number).
headers=(include/defs.h include/sys/io.h include/sys/port.h
         include/gfx/video.h include/gfx/palette.h include/gfx/font.h
         Lib/util.h Lib/Str.h include/asm/macros.inc include/asm/ports.inc
         res/resource.h)
declare -A includes=(
  [0]="" [1]="0 2" [2]="0" [3]="4 5 0" [4]="0" [5]="7" [6]="7 0" [7]="6"
  [8]="9" [9]="" [10]="0"
)
# The sources as the makefile names them, and the headers each includes.
sources=(src/main.c src/io.c src/video.cpp src/util.c src/boot.asm
         src/app.rc src/plain.c)
declare -A direct=(
  [src/main.c]="1 3" [src/io.c]="1" [src/video.cpp]="3" [src/util.c]="6"
  [src/boot.asm]="8" [src/app.rc]="10 4" [src/plain.c]=""
)

# How a DOS source writes a name: upper case, backslashes.
dos() { local name=${1^^}; echo "${name//\//\\}"; }
written=()
for h in "${headers[@]}"; do written+=("$(dos "$h")"); done

mkdir -p include/sys include/gfx include/asm Lib res src
for i in "${!headers[@]}"; do
  h=${headers[$i]}
  # shellcheck disable=SC2086
  lines "$(syntax_of "$h")" ${includes[$i]} > "$h"
done
printf '/* %s */\r\n' "$(printf '=%.0s' $(seq 300))" >> include/gfx/video.h
write_sources
write_gnu_makefile
targets=$(for s in "${sources[@]}"; do target_of "$s"; done | tr '\n' ' ')
cat > Makefile.bsd <<EOF
TARGETS = $targets
.SUFFIXES: .c .cpp .asm .rc .obj .res
all: \${TARGETS}
.c.obj .cpp.obj .asm.obj .rc.res:
	@echo "compile \${.IMPSRC}" && touch \${.TARGET}
EOF
if [ "$flavour" = gnu ]; then
  mk() { make -s "$@" 2>&1; }
  rules=depend.mk
else
  mk() { bmake -f Makefile.bsd "$@" 2>&1; }
  rules=.depend
fi

# Without the option the rules name the headers as written, so make
# cannot find them: the test below would have nothing to find.
"$incsift" @sources.rsp > "$rules" 2>/dev/null
grep -q 'include/gfx/palette.h' "$rules" && fail "found paths without --dos-names"

"$incsift" --dos-names --long-lines @sources.rsp > "$rules" 2> errors ||
  fail "incsift failed: $(cat errors)"
[ ! -s errors ] || fail "incsift warned: $(cat errors)"

check_rebuilds "$rules" .

# The depend rule of sources given in another case and with backslashes:
# it names each by its path on disk, so that GNU make finds every one of its
# prerequisites and remakes the depend file when one changes.
if [ "$flavour" = gnu ]; then
  given=('SRC\MAIN.C' 'SRC\IO.C' 'src\Video.cpp' 'SRC/UTIL.C' 'Src\Boot.asm' 'SRC\APP.RC')
  "$incsift" --dos-names --long-lines --depend-rule --output=dep.mk "${given[@]}" 2> errors ||
    fail "incsift --depend-rule failed: $(cat errors)"
  printf 'dep.mk:\n\t@echo remake dep.mk\n' > remake.mk
  touch -d '2001-01-01 00:00' $(find . -type f)
  touch -d '2002-01-01 00:00' dep.mk
  out=$(make -s -f remake.mk -f dep.mk dep.mk 2>&1) || fail "make on the depend rule: $out"
  [ -z "$out" ] || fail "make on the depend rule with nothing changed: $out"
  for changed in src/video.cpp src/app.rc Lib/Str.h; do
    touch -d '2003-01-01 00:00' "$changed"
    out=$(make -s -f remake.mk -f dep.mk dep.mk 2>&1) || fail "make on the depend rule: $out"
    [ "$out" = "remake dep.mk" ] || fail "after touching $changed, make on the depend rule: $out"
    touch -d '2001-01-01 00:00' "$changed"
  done
fi
echo "$flavour make test on a DOS tree passed"
