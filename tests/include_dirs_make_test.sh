#!/usr/bin/env bash
# A DOS-style tree, generated here, whose headers sit in two include
# directories beside the source directory: every include line names its
# file relative to one of them, in upper case with backslashes, and one long
# name stands for the file DOS finds when it cuts the name to 8.3. A header
# of the second directory under a name the first directory holds too is
# never the one found. GNU make, run in the source directory, reads the
# rules that "incsift --dos-names --include-dir=..\INCLUDE;..\LIB\H" writes
# there and, after each header is touched, rebuilds exactly the targets
# whose closure holds that header.
# Usage: include_dirs_make_test.sh INCSIFT
set -euo pipefail
. "$(dirname "$0")/make_tree.sh"
incsift=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL (GNU make, include directories): $*"; exit 1; }

# The headers as they are on disk, the names the sources write for them,
# and what each includes (by number). The last is shadowed by the first.
headers=(include/defs.h include/sys/io.h include/sys/port.h lib/H/util.h
         lib/H/Str.h lib/H/_RT_BUIL.H include/asm/macros.inc
         include/gfx/video.h lib/H/defs.h)
written=('DEFS.H' 'SYS\IO.H' 'SYS\PORT.H' 'UTIL.H' 'STR.H' '_RT_BUILD.H'
         'ASM\MACROS.INC' 'GFX\VIDEO.H' 'DEFS.H')
declare -A includes=(
  [0]="" [1]="0 2" [2]="0" [3]="4 5" [4]="3" [5]="0" [6]="" [7]="5 3" [8]="4"
)
sources=(main.c io.c util.cpp boot.asm app.rc plain.c)
declare -A direct=(
  [main.c]="1 7" [io.c]="1" [util.cpp]="3" [boot.asm]="6" [app.rc]="4 0"
  [plain.c]=""
)

mkdir -p include/sys include/asm include/gfx lib/H src
for i in "${!headers[@]}"; do
  # shellcheck disable=SC2086
  lines "$(syntax_of "${headers[$i]}")" ${includes[$i]} > "${headers[$i]}"
done
cd src
write_sources
write_gnu_makefile
mk() { make -s "$@" 2>&1; }

# Without the directories nothing is found, and the test below would have
# nothing to find.
"$incsift" --dos-names @sources.rsp > depend.mk 2>/dev/null
grep -q 'include/' depend.mk && fail "found headers without --include-dir"

"$incsift" --dos-names '--include-dir=..\INCLUDE;..\LIB\H' @sources.rsp \
  > depend.mk 2> errors || fail "incsift failed: $(cat errors)"
[ ! -s errors ] || fail "incsift warned: $(cat errors)"
grep -q '\.\./lib/H/_RT_BUIL\.H' depend.mk || fail "no 8.3 name in: $(cat depend.mk)"

check_rebuilds depend.mk ..
echo "GNU make test on a tree with include directories passed"
