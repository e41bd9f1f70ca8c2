#!/usr/bin/env bash
# Pictures of the proxy settings page, the maintenance page, the language choice, the error
# dialog and the log viewer, in every UI language (or the languages given as LANGIDs), each run
# of the setup program on a fresh machine of the layer with a UI script.  Writes
# <out>/<language>/<sequence>-<pid>-t<template>-<LANGID>.png.
#
# Usage: scripts/wizard-pages-maint.sh [<out-dir>] [LANGID ...]   (default out: wizard-pages)
#        BUILD_DIR selects the build folder (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
OUT="$(mkdir -p "${1:-wizard-pages}" && cd "${1:-wizard-pages}" && pwd)"
shift || true
LANGUAGES=("$@")
[ ${#LANGUAGES[@]} -gt 0 ] || LANGUAGES=(1029 1031 1033 1034 1038 1040 1041 1043 1045 1046)
W32="$BUILD_DIR/compat/win32"
SETUP="$BUILD_DIR/tovaksetup/tovaksetup"
for f in "$W32/w32machine" "$W32/w32run" "$SETUP"; do
  [ -x "$f" ] || { echo "wizard-pages-maint.sh: $f is missing: build first" >&2; exit 1; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-pages.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
KEY='HKEY_LOCAL_MACHINE\Software\Brenn Software\Tovak\4.0'

codepage() {
  case "$1" in
    1029 | 1038 | 1045) echo 1250 ;;
    1041) echo 932 ;;
    *) echo 1252 ;;
  esac
}

# One run of the setup program in the language on a fresh machine; "installed" gives the machine
# an installed product of an older build first (the maintenance page then offers Update).
walk() {
  local lang="$1" installed="$2" script="$3" args="$4"
  local machine="$WORK/m-$lang"
  rm -rf "$machine"
  "$W32/w32machine" create "$machine" --profile XP --codepage "$(codepage "$lang")" --lang "$lang" >/dev/null
  if [ "$installed" = installed ]; then
    mkdir -p "$machine/drive_c/Program Files/Brenn Software/Tovak4/Setup" \
      "$machine/drive_c/Program Files/Brenn Software/Tovak4/DATA/Log"
    printf 'REGEDIT4\r\n\r\n[%s]\r\n"SetupVersion"=dword:00000150\r\n"Tovak4ProgramFolder"="C:\\\\Program Files\\\\Brenn Software\\\\Tovak4"\r\n' \
      "$KEY" >"$WORK/product.reg"
    "$W32/w32machine" reg import "$machine" "$WORK/product.reg" >/dev/null
    printf MZ >"$machine/drive_c/Program Files/Brenn Software/Tovak4/wupTovak.exe"
  fi
  printf '%s\n' "$script" >"$WORK/script.txt"
  mkdir -p "$OUT/$lang"
  "$W32/w32run" --machine "$machine" --ui-script "$WORK/script.txt" --png-dir "$OUT/$lang" \
    --cmdline "tovaksetup /lang:$lang $args" "$SETUP" >"$WORK/run.log" 2>&1 || cat "$WORK/run.log" >&2
}

for lang in "${LANGUAGES[@]}"; do
  # The proxy page on its own.
  walk "$lang" installed 'dialog template=257 check 5031; check 5040; click 2' "/setproxy"
  # The maintenance page, its proxy page and the check for updates that fails without servers:
  # the error dialog and, from it, the log viewer.
  walk "$lang" installed 'dialog template=268 click 5098
dialog template=257 click 2
dialog template=268 click 5099
dialog template=271 click 5112
dialog template=272 key escape
dialog template=271 click IDOK
dialog template=268 click 2
msgbox IDYES' ""
  # The language choice before an installation.
  walk "$lang" new 'dialog template=273 click 2
msgbox IDYES' ""
done
find "$OUT" -name '*.png' | sort
