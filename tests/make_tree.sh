# The pieces that the generated-tree make tests share; sourced by them.
# The caller sets: headers (the paths on disk, from where make runs, or from
# $header_dir), written (how the sources name each), includes (what each
# header includes, by number), sources, direct (what each source includes),
# and defines mk (make, silent, with its arguments) and fail.

# The include lines for the headers numbered $2..., in the syntax of $1.
lines() {
  local syntax=$1; shift
  for i in "$@"; do
    if [ "$syntax" = asm ]; then
      printf 'INCLUDE %s\r\n' "${written[$i]}"
    else
      printf '#include "%s"\r\n' "${written[$i]}"
    fi
  done
}
syntax_of() { case $1 in *.asm|*.inc) echo asm ;; *) echo c ;; esac; }

target_of() {
  case $1 in
    *.rc) echo "${1%.*}.res" ;;
    *) echo "${1%.*}.obj" ;;
  esac
}

# Writes the sources here and sources.rsp, which names them with CR LF.
write_sources() {
  local s
  for s in "${sources[@]}"; do
    # shellcheck disable=SC2086
    lines "$(syntax_of "$s")" ${direct[$s]} > "$s"
  done
  printf '%s\r\n' "${sources[@]}" > sources.rsp
}

# Writes a GNU makefile here that "compiles" each source by touching its
# target and includes the rules from depend.mk.
write_gnu_makefile() {
  local targets s
  targets=$(for s in "${sources[@]}"; do target_of "$s"; done | tr '\n' ' ')
  cat > Makefile <<EOF
TARGETS = $targets
all: \$(TARGETS)
%.obj: %.c ; @echo "compile \$<" && touch \$@
%.obj: %.cpp ; @echo "compile \$<" && touch \$@
%.obj: %.asm ; @echo "compile \$<" && touch \$@
%.res: %.rc ; @echo "compile \$<" && touch \$@
include depend.mk
EOF
}

compiled() { grep -o 'compile [^"]*' | sort | tr '\n' ' ' || true; }

# The closure of a source: every header it reaches, by number.
closure() {
  local -A seen=()
  local queue=(${direct[$1]}) i
  while [ ${#queue[@]} -gt 0 ]; do
    i=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$i]:-}" ] && continue
    seen[$i]=1
    # shellcheck disable=SC2206
    queue+=(${includes[$i]})
  done
  echo "${!seen[@]}"
}

# Builds everything from old files, then checks that nothing is left to do
# and that touching each header makes make want exactly the sources whose
# closure holds it. $1: the rules file; $2: where the headers' paths start.
check_rebuilds() {
  local rules=$1 header_dir=$2 targets s i j want got built expected again
  targets=$(for s in "${sources[@]}"; do target_of "$s"; done)
  touch -d '2001-01-01 00:00' $(find "$header_dir" -type f)
  built=$(mk | compiled)
  expected=$(for s in "${sources[@]}"; do echo "compile $s"; done | sort | tr '\n' ' ')
  [ "$built" = "$expected" ] || fail "first build: $built"
  # shellcheck disable=SC2086
  touch -d '2002-01-01 00:00' $targets "$rules"
  again=$(mk -n | compiled)
  [ -z "$again" ] || fail "a second build wants: $again"
  for i in "${!headers[@]}"; do
    want=""
    for s in "${sources[@]}"; do
      for j in $(closure "$s"); do
        [ "$j" = "$i" ] && want+="compile $s"$'\n'
      done
    done
    want=$(printf '%s' "$want" | sort | tr '\n' ' ')
    touch -d '2003-01-01 00:00' "$header_dir/${headers[$i]}"
    got=$(mk -n | compiled)
    touch -d '2001-01-01 00:00' "$header_dir/${headers[$i]}"
    [ "$got" = "$want" ] ||
      fail "after touching ${headers[$i]}: make -n wants '$got', expected '$want'"
  done
}
