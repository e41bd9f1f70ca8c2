#!/usr/bin/env bash
# Runs every fuzz target for a while on a copy of its seed corpus.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$1"
SECONDS_PER_TARGET="${2:-20}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export W32_MACHINE="$WORK/machine"

found=0
for target in "$BUILD_DIR"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name="$(basename "$target")"
  corpus="$WORK/$name"
  mkdir -p "$corpus"
  seeds="$ROOT/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
  (cd "$WORK" && "$target" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 \
     -malloc_limit_mb=1024 -print_final_stats=0 "$corpus" > "$WORK/$name.log" 2>&1) || {
    tail -50 "$WORK/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
  grep -E '^#[0-9]+ *DONE' "$WORK/$name.log" | tail -1 || true
done
((found)) || { echo "fuzz: no targets built"; exit 1; }
echo "fuzz: all targets ran clean"
