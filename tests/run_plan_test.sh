#!/usr/bin/env bash
# What tests/run says before it installs anything, on a machine as fresh as a
# minimal Debian: apt is pointed (APT_CONFIG) at a dpkg database that holds
# only the required packages and what they depend on, taken from this
# machine's, and tests/run --dry-run plans its install there. Nothing is
# installed and nothing is downloaded: apt only plans, from the package lists
# this machine has.
# Checked: the packages and apt's sizes come first, before any stage; the
# native run asks for the native packages only; the whole run asks for all;
# a dry run builds nothing; the README names the native run's packages.
# Usage: run_plan_test.sh TOP_DIR
set -euo pipefail
top=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; failed=1; }
failed=0
skip() { echo "skipped: $*"; exit 77; }
command -v apt-get >/dev/null && command -v apt-cache >/dev/null && command -v dpkg-query >/dev/null ||
  skip "no apt and dpkg here"
[ -n "$(apt-cache policy cmake 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)"')" ] ||
  skip "apt's package lists are empty (apt-get update), so no install can be planned"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Keeps the stanzas of the dpkg status file $1 whose package is named in $2.
keep() {
  awk -v names="$(printf '%s ' $2)" '
    BEGIN { RS = ""; ORS = "\n\n"; n = split(names, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    { split($0, lines, "\n"); name = lines[1]; sub(/^Package: /, "", name); if (name in wanted) print }' "$1"
}

# The fresh machine's database: the required and essential packages, with
# everything installed that they depend on, less any that would still lack a
# dependency.
mkdir -p "$work/dpkg/updates" "$work/dpkg/info"
base=$(awk 'BEGIN { RS = "" } /\nPriority: required/ || /\nEssential: yes/ { sub(/^Package: /, ""); sub(/\n.*/, ""); print }' \
  /var/lib/dpkg/status)
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $base 2>/dev/null | grep -v '^ ' | tr -d '<>' | sed 's/:.*//' | sort -u)
keep /var/lib/dpkg/status "$closure" >"$work/dpkg/status"
printf 'Dir::State::status "%s";\n' "$work/dpkg/status" >"$work/apt.conf"
export APT_CONFIG=$work/apt.conf
for _ in 1 2 3; do
  broken=$({ apt-get -s check 2>&1 || true; } | awk '/^ [^ ]+ : / { print $1 }' | sort -u)
  [ -n "$broken" ] || break
  all=$(grep '^Package: ' "$work/dpkg/status" | cut -d' ' -f2 | grep -vxF "$broken")
  keep "$work/dpkg/status" "$all" >"$work/status.new" && mv "$work/status.new" "$work/dpkg/status"
done
echo "a fresh machine of $(grep -c '^Package: ' "$work/dpkg/status") packages"

# tests/run alone in a tree of its own, so that a build it made would show.
mkdir -p "$work/tree/tests"
cp "$top/tests/run" "$work/tree/tests/run"

# plan NAME [OPTION]: the dry run's output in $work/NAME, checked for its
# order.
plan() {
  local name=$1 status=0
  shift
  "$work/tree/tests/run" --dry-run "$@" >"$work/$name" 2>&1 || status=$?
  cat "$work/$name"
  [ "$status" -eq 0 ] || fail "tests/run --dry-run $* exits with $status"
  awk '/^== the stages/ { stages = NR } /Need to get/ { size = NR } /After this operation/ { disk = NR }
       END { exit !(size && disk && stages && size < stages && disk < stages) }' "$work/$name" ||
    fail "tests/run --dry-run $* does not give apt's sizes before the stages"
}
asked() { awk '/not installed:$/ { getline; print; exit }' "$work/$1" | tr ' ' '\n' | sed '/^$/d' | sort; }

plan native --native
plan whole
native=$(cat "$work/native")
whole=$(cat "$work/whole")
native_asked=$(asked native)
whole_asked=$(asked whole)
[ -n "$native_asked" ] || fail "the native dry run asks for no package"
for p in wine64 g++-mingw-w64-x86-64-win32 lintian dpkg-dev clang clang-format valgrind libclang-rt-14-dev; do
  ! grep -qxF "$p" <<<"$native_asked" || fail "the native run would install $p, which it does not use"
  grep -qxF "$p" <<<"$whole_asked" || fail "the whole run would not install $p"
done
extra=$(comm -23 <(printf '%s\n' "$native_asked") <(printf '%s\n' "$whole_asked"))
[ -z "$extra" ] || fail "the native run asks for packages the whole run does not: $extra"
grep -qx '== the stages that would run: tests' <<<"$native" || fail "the native run's stages are not the suite alone"
grep -qx '== the stages that would run: format tests windows package sanitize threads fuzz' <<<"$whole" ||
  fail "the whole run's stages are not all seven"
# The README names the native run's packages: the same ones.
readme=$(tr '\n' ' ' <"$top/README.md" | grep -o 'installs only what those need: `[^`]*`' | cut -d'`' -f2 |
  tr ' ' '\n' | sed '/^$/d' | sort)
[ "$readme" = "$native_asked" ] ||
  fail "the README names $(echo $readme) for the native run, tests/run asks for $(echo $native_asked)"
# --jobs N sets the processors the stages use; a value that is no count
# from 1 up is refused before anything else is done.
plan jobs --native --jobs 3
grep -qx '== on 3 processors at once' "$work/jobs" || fail "tests/run --jobs 3 does not run on 3 processors"
plan jobs --jobs=2 --native
grep -qx '== on 2 processors at once' "$work/jobs" || fail "tests/run --jobs=2 does not run on 2 processors"
for value in 0 x 2x ''; do
  status=0
  "$work/tree/tests/run" --dry-run --native --jobs "$value" >"$work/refused" 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -q -- '--jobs needs a number' "$work/refused" ||
    fail "tests/run --jobs '$value' is not refused: status $status, $(cat "$work/refused")"
done
status=0
"$work/tree/tests/run" --dry-run --jobs >"$work/refused" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "tests/run --jobs without a number exits with $status"
leftovers=$(cd "$work/tree" && find . -mindepth 1 -not -path ./tests -not -path ./tests/run)
[ -z "$leftovers" ] || fail "a dry run left files behind: $leftovers"

[ "$failed" -eq 0 ] || exit 1
echo "test command plan test passed"
