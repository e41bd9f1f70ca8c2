#!/usr/bin/env bash
# Runs every benchmark against an existing build; builds nothing.
# Usage: bench/run.sh BUILD_DIR
# Inputs are made in a temporary folder and removed afterwards.  Each benchmark prints its own
# figures and the tool it compares with; none of them fails the run.
set -euo pipefail
BUILD_DIR="${1:?usage: bench/run.sh BUILD_DIR}"
BIN="$BUILD_DIR/bench"
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLS="$BUILD_DIR/tools"
for b in bench_md5 bench_dsa bench_patch bench_package bench_loadmem; do
  [ -x "$BIN/$b" ] || { echo "run.sh: $BIN/$b is missing (build with -DTOVAK_BENCH=ON)" >&2; exit 1; }
done
[ -x "$TOOLS/tvstandin" ] && [ -x "$TOOLS/tvpack" ] || { echo "run.sh: the tools are missing in $TOOLS" >&2; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export W32_MACHINE="$WORK/machine"

echo "bench: $(date -u +%Y-%m-%d), $(nproc) processors, $(uname -m)"
echo "bench: making inputs in $WORK"
head -c 256M /dev/urandom >"$WORK/md5-256M.bin"
"$TOOLS/tvstandin" --seed 1 64M "$WORK/old-64M.bin" >/dev/null
"$TOOLS/tvstandin" --revise --seed 2 "$WORK/old-64M.bin" "$WORK/new-64M.bin" >/dev/null
"$TOOLS/tvpack" "$WORK/new-64M.bin" "$WORK/new-64M.pkg" >/dev/null

echo
"$BIN/bench_md5" "$WORK/md5-256M.bin"
rm -f "$WORK/md5-256M.bin"
echo
"$BIN/bench_dsa"
echo
"$BIN/bench_patch" "$WORK/old-64M.bin" "$WORK/new-64M.bin" "$WORK"
echo
"$BIN/bench_package" "$WORK/new-64M.bin" "$WORK"
echo
"$BIN/bench_loadmem" "$WORK/new-64M.pkg"
echo
if [ -x "$BIN/bench_download" ]; then
  "$BIN/bench_download" "$SRC/tests/servers" "$WORK"
else
  echo "run.sh: $BIN/bench_download is missing (it needs the update library)"
fi
echo
if [ -x "$BIN/bench_rebuild" ] && [ -x "$TOOLS/tvrelease" ]; then
  "$BIN/bench_rebuild" "$TOOLS" "$SRC/tests/servers" "$WORK"
else
  echo "run.sh: $BIN/bench_rebuild or $TOOLS/tvrelease is missing (they need the update library)"
fi
echo
if [ -x "$BIN/bench_install" ] && [ -x "$TOOLS/tvrelease" ]; then
  # A machine of its own: the installation fills its drive C:.
  W32_MACHINE="$WORK/machine-install" "$BIN/bench_install" "$TOOLS" "$WORK"
else
  echo "run.sh: $BIN/bench_install or $TOOLS/tvrelease is missing (they need the update library)"
fi
echo
if [ -x "$BIN/bench_setup" ] && [ -x "$TOOLS/tvrelease" ] && [ -x "$BUILD_DIR/tovaksetup/tovaksetup" ]; then
  "$BIN/bench_setup" "$(cd "$BUILD_DIR" && pwd)" "$WORK"
else
  echo "run.sh: $BIN/bench_setup, the release builder or the setup program is missing"
fi
