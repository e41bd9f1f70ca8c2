#!/usr/bin/env bash
# Keeps the system code genuine Win32: every source of the system folders must compile with
# MinGW-w64's own headers for 32-bit Windows (syntax only).
# Usage: scripts/check-mingw.sh BUILD_DIR   (the build folder holds generated headers)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
CXX=i686-w64-mingw32-g++

# Crypto++'s headers are reached through a folder of their own, so that the host's whole include
# folder does not mix glibc's headers into the Windows build.
INC="$(mktemp -d)"
trap 'rm -rf "$INC"' EXIT
ln -s /usr/include/crypto++ "$INC/cryptopp"

SYSTEM_DIRS=(filesig tovaksetup instlink qtxUpdSv dbpatch imguard)
# Sources that cannot take part, with the reason.
EXCLUDED=(
)

fail=0; count=0
for dir in "${SYSTEM_DIRS[@]}"; do
  [ -d "$ROOT/$dir" ] || continue
  while IFS= read -r -d '' src; do
    rel="${src#$ROOT/}"
    skip=0
    for e in "${EXCLUDED[@]}"; do [ "$rel" = "${e%%:*}" ] && skip=1; done
    ((skip)) && { echo "mingw: skipped $rel"; continue; }
    count=$((count + 1))
    if ! "$CXX" -std=c++17 -fsyntax-only -Wall -Wno-unused-parameter \
        -I"$INC" -I"$ROOT/filesig" -I"$ROOT/tovaksetup" -I"$ROOT/$dir" \
        -I"$BUILD_DIR/filesig/generated" "$src"; then
      echo "mingw: FAILED $rel"
      fail=1
    fi
  done < <(find "$ROOT/$dir" -name '*.cpp' -print0 | sort -z)
done
echo "mingw: $count sources checked"
exit $fail
