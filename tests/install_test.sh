#!/usr/bin/env bash
# The README's install line, `cmake --install` and its options, run on
# BUILD_DIR into a private root: it installs a stripped program (no symbol
# table, no debug information) that runs, and the manual page.
# Usage: install_test.sh TOP_DIR BUILD_DIR
set -euo pipefail
top=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
command -v readelf >/dev/null || { echo "skipped: no readelf (Debian: binutils)"; exit 77; }

# The first code block under "## Install", from its cmake --install on.
line=$(awk '/^## / { on = ($0 == "## Install") } on && /^```/ { if (block) exit; block = 1; next }
            on && block' "$top/README.md")
install=$(printf '%s\n' "$line" | grep -o 'cmake --install build.*') ||
  fail "the README's install line has no cmake --install build: $line"
options=${install#cmake --install build}
echo "the README's install: $install"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# shellcheck disable=SC2086 # the options as the README writes them
DESTDIR=$root cmake --install "$build" $options >/dev/null
program=$(find "$root" -path '*/bin/incsift' -type f)
[ -n "$program" ] || fail "no bin/incsift installed"
[ -n "$(find "$root" -path '*/man1/incsift.1*')" ] || fail "no manual page installed"
sections=$(readelf -S -W "$program" | awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\./) print $i }')
unstripped=$(printf '%s\n' "$sections" | grep -E '^\.(symtab|debug_)' || true)
[ -z "$unstripped" ] || fail "the installed program is not stripped; it has $(echo $unstripped)"
"$program" --version >/dev/null || fail "the installed program does not run"
echo "install test passed: $(stat -c %s "$program") bytes installed, $(stat -c %s "$build/incsift") built"
