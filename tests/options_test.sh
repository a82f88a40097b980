#!/usr/bin/env bash
# Every option the program accepts is listed in all three places a user looks
# for it: --help, the manual page's OPTIONS and the README's Usage table; and
# every option those three list is accepted by the program. --help also reads
# cleanly in an 80-column terminal.
#
# What the program accepts is found out, not copied: the long options are the
# string literals in src/ that are spelled as one ("--name" or "--name="),
# each confirmed by trying it; the options of one letter are found by trying
# every character behind a '-'; the response file by trying one. An option
# is "accepted" when the program does not answer it with "Unknown option";
# a literal that the program rejects (one in a comment, say) is no option.
# Usage: options_test.sh TOP_DIR INCSIFT
set -euo pipefail
top=$(cd "$1" && pwd)
incsift=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
failed=0
fail() { echo "FAIL: $*"; failed=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# accepted ARGUMENT: the program, run on ARGUMENT alone in an empty
# directory, does not call it an unknown option.
accepted() {
  rm -rf "$scratch/run" && mkdir "$scratch/run" && : >"$scratch/run/empty.rsp"
  local err
  err=$(cd "$scratch/run" && "$incsift" "$1" 2>&1 >/dev/null) || true
  case $err in
    "Unknown option: '$1'"*) return 1 ;;
  esac
  [ "$1" != "@empty.rsp" ] || [ -z "$err" ]
}

# The key under which an option is compared: a letter option by its letter
# ("-tN" is "-t"), a long option by its name without its value
# ("--name=VALUE" is "--name"), a response file as "@".
key() {
  case $1 in
    --*) printf '%s\n' "${1%%=*}" ;;
    -?*) printf '%s\n' "${1:0:2}" ;;
    @*) printf '@\n' ;;
  esac
}

# listed KEY KEYS: KEY is among KEYS; a letter option in either case, since
# the letters may be given in upper case ("-T8" is "-t8").
listed() {
  case $1 in
    --*) grep -qxF -- "$1" <<<"$2" ;;
    *) grep -qixF -- "$1" <<<"$2" ;;
  esac
}

# How a listed option is tried: its value, if it shows one, is 1.
trial() {
  case $1 in
    --*=*) printf '%s\n' "${1%%=*}=1" ;;
    --*) printf '%s\n' "$1" ;;
    -?*) printf '%s\n' "${1:0:2}1" ;;
    @*) printf '@empty.rsp\n' ;;
  esac
}

# The program's options, one "KEY TRIAL" line each.
program=$(
  grep -ohE '"--[a-z0-9][a-z0-9-]*=?"' "$top"/src/*.cpp "$top"/src/*/*.cpp "$top"/src/*/*.h | tr -d '"' | sort -u |
    while IFS= read -r spelling; do
      # A spelling compared without its '=' may still take a value.
      for t in $(trial "$spelling") "${spelling%=}=1"; do
        if accepted "$t"; then
          echo "$(key "$spelling") $t"
          break
        fi
      done
    done
  for code in $(seq 33 126); do
    c=$(printf "\\$(printf '%03o' "$code")")
    if accepted "-${c}1"; then echo "$(key "-$c") -${c}1"; fi
  done
  if accepted @empty.rsp; then echo "@ @empty.rsp"; fi
)
program=$(printf '%s\n' "$program" | sort -u)
grep -q '^--' <<<"$program" || fail "no long option read from src/: the reading is broken"
grep -q '^-[^-]' <<<"$program" || fail "no option of one letter found by trying: the trial is broken"

# --help: the lines of its option list, each of which begins with the option.
help=$("$incsift" --help) || fail "incsift --help fails"
help_options=$(printf '%s\n' "$help" | grep -E '^ +[-@]' | awk '{ print $1 }')

# The manual page as man renders it: OPTIONS up to its first subsection; an
# option is a tag at the section's indentation.
page=$(LC_ALL=C MANWIDTH=1000 man -l "$top/doc/incsift.1" 2>&1)
manual_options=$(printf '%s\n' "$page" |
  awk '$0 == "OPTIONS" { on = 1; next } /^[^ ]/ || /^   [^ ]/ { on = 0 }
       on && /^       [-@]/ { print $1 }')

# The README: the first cell of each row of the table under "## Usage".
readme_options=$(awk '/^## / { on = ($0 == "## Usage") } on && /^\|/' "$top/README.md" |
  cut -d'|' -f2 | grep -oE '`[-@][^`]*`' | tr -d '`')

for place in help manual readme; do
  var=${place}_options
  [ -n "${!var}" ] || fail "no option found in the $place's list"
done

# Each listed option is one the program accepts.
check_listed() {
  local where=$1 options=$2 option
  while IFS= read -r option; do
    [ -n "$option" ] || continue
    accepted "$(trial "$option")" ||
      fail "$where lists $option, but the program answers $(trial "$option") with \"Unknown option\""
  done <<<"$options"
}
check_listed "--help" "$help_options"
check_listed "the manual's OPTIONS" "$manual_options"
check_listed "the README's Usage table" "$readme_options"

# Each option the program accepts is listed in every place.
keys() { while IFS= read -r o; do [ -z "$o" ] || key "$o"; done <<<"$1" | sort -u; }
help_keys=$(keys "$help_options")
manual_keys=$(keys "$manual_options")
readme_keys=$(keys "$readme_options")
while read -r k t; do
  missing=()
  listed "$k" "$help_keys" || missing+=("--help (src/cli/incsift.cpp, Help)")
  listed "$k" "$manual_keys" || missing+=("the manual's OPTIONS (doc/incsift.1)")
  listed "$k" "$readme_keys" || missing+=("the README's Usage table")
  [ ${#missing[@]} -eq 0 ] ||
    fail "the program accepts $k (tried as $t), but it is missing from: $(IFS=';'; echo "${missing[*]}" | sed 's/;/, /g')"
done <<<"$program"

# --help in an 80-column terminal: no line wider than 79 columns once its
# tabs are expanded, and none that ends in a backslash, which reads as a
# line continuation.
while IFS= read -r line; do
  width=$(printf '%s\n' "$line" | expand | awk '{ print length($0) }')
  [ "$width" -lt 80 ] || fail "--help has a line of $width columns: $line"
  case $line in *\\) fail "--help has a line that ends in a backslash: $line" ;; esac
done <<<"$help"

[ "$failed" -eq 0 ] || exit 1
echo "options test passed: $(printf '%s\n' "$program" | awk '{ print $1 }' | tr '\n' ' ')"
