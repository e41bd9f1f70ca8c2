#!/usr/bin/env bash
# A library's exports carry undecorated names (outside modules bind them by name): none has
# MinGW's "@<bytes>" of a __stdcall function or a leading underscore.
# Usage: exports.sh LIBRARY.dll
set -euo pipefail
names="$(i686-w64-mingw32-objdump -p "$1" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[\s*[0-9]*\] //p')"
[ -n "$names" ] || { echo "FAILED: $1 exports nothing"; exit 1; }
echo "$names"
if echo "$names" | grep -Eq '@|^_'; then
  echo "FAILED: decorated export names in $1"
  exit 1
fi
echo "exports of $(basename "$1"): passed"
