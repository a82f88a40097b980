#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 30) on its corpus and fails on
# any finding. Usage: fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
for target in fuzz_text_file fuzz_matchers fuzz_option_value fuzz_program; do
  corpus=$(mktemp -d)
  cp "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target, $seconds s"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$target-" "$corpus" >"$corpus.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|SUMMARY|artifact_prefix)|ERROR' "$corpus.log" || true
  [ "$status" -eq 0 ] || tail -n 40 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
  [ "$status" -eq 0 ] || { echo "$target found a fault"; exit 1; }
done
