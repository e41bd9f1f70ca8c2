#!/usr/bin/env bash
# Builds the deliverables as 32-bit Windows programs with MinGW-w64 (tovaksetup.exe, and
# instlink.dll, qtxUpdSv.exe, dbpatch.exe, imguard.dll where their folders are there) and the
# unit tests that run under Wine.  The build runs two host tools (the table generator and the
# signer) and its checks a third (the release builder), taken from a Linux build folder, where
# they are built first.
# Usage: scripts/build-windows.sh [BUILD_DIR [HOST_BUILD_DIR]]
#        (defaults build-windows and build; JOBS=N sets the parallel jobs, default 3)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build-windows}"
HOST_BUILD_DIR="${2:-$ROOT/build}"
JOBS="${JOBS:-3}"

"$ROOT/scripts/setup.sh" --install-only
# The host tools, up to date (the release builder makes the run-level checks' releases).
[ -f "$HOST_BUILD_DIR/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$HOST_BUILD_DIR" >/dev/null
cmake --build "$HOST_BUILD_DIR" -j"$JOBS" --target tvtables tvsign tvrelease >/dev/null
cmake -S "$ROOT" -B "$BUILD_DIR" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DTOVAK_CRYPTOPP_SOURCE_DIR="$("$ROOT/scripts/cryptopp-source.sh")" \
  -DTOVAK_HOST_BUILD_DIR="$(cd "$HOST_BUILD_DIR" && pwd)" \
  -DTOVAK_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
