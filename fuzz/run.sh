#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 30) on its corpus, as many at
# once as there are processors, and fails on any finding.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target on a copy of its corpus: what it says goes to $work/TARGET.out,
# its exit status to $work/TARGET.status.
fuzz_one() {
  local target=$1 corpus=$work/$1.corpus status=0
  mkdir "$corpus"
  cp "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$target-" "$corpus" >"$work/$target.log" 2>&1 || status=$?
  {
    echo "== $target, $seconds s"
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|SUMMARY|artifact_prefix)|ERROR' \
      "$work/$target.log" || true
    [ "$status" -eq 0 ] || tail -n 40 "$work/$target.log"
  } >"$work/$target.out"
  echo "$status" >"$work/$target.status"
}

targets=(fuzz_text_file fuzz_matchers fuzz_option_value fuzz_program)
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

found=0
for target in "${targets[@]}"; do
  cat "$work/$target.out"
  if [ "$(cat "$work/$target.status")" != 0 ]; then
    echo "$target found a fault"
    found=1
  fi
done
exit "$found"
