#!/usr/bin/env bash
# Runs a Windows program under Wine in a fresh prefix of its own, made from a template prefix
# (made once, with "wineboot"), and removes the prefix afterwards; ends with Wine's status.
# Usage: tests/windows/wine-run.sh TEMPLATE_DIR PROGRAM [ARGUMENTS...]
#        tests/windows/wine-run.sh TEMPLATE_DIR --script SCRIPT [ARGUMENTS...]
# The second form runs a bash script with WINEPREFIX set to the fresh prefix, for checks of
# several steps on one Windows (run programs with "wine", look at the registry with
# "wine reg query", at files under "$WINEPREFIX/drive_c").
# The environment reaches the program; TOVAK_SOURCE_DIR and TOVAK_BINARY_DIR are handed on as
# Windows paths (Wine's drive Z: is the host's root).  WINEDEBUG defaults to -all.
set -euo pipefail
# Wine takes only an absolute prefix path.
TEMPLATE="$(realpath -m "$1")"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installation prompts in a new prefix; no menu entries, icons or file types
# in the host's home for the shortcuts and file types a program makes (Wine's menu builder).
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
export WINEARCH=win32

# The template: made once by whichever run comes first; the others wait for it.
mkdir -p "$(dirname "$TEMPLATE")"
(
  flock 9
  if [ ! -f "$TEMPLATE/.complete" ]; then
    rm -rf "$TEMPLATE"
    WINEPREFIX="$TEMPLATE" wineboot -i >/dev/null 2>&1
    # Windows XP, the version of the layer's default machine.
    WINEPREFIX="$TEMPLATE" wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
    WINEPREFIX="$TEMPLATE" wineserver -w
    touch "$TEMPLATE/.complete"
  fi
) 9>"$TEMPLATE.lock"

# The prefix shares the template's DLLs and programs as hard links (no run writes them), and
# has its own copy of everything else: Wine rewrites its registry files in place, and programs
# write INI and log files.
PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/tovak-wine-XXXXXX")"
cleanup() {
  WINEPREFIX="$PREFIX" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$PREFIX"
}
trap cleanup EXIT
cp -a --link "$TEMPLATE/." "$PREFIX/"
rm -f "$PREFIX/.complete"
find "$PREFIX" -type f ! -iname '*.dll' ! -iname '*.exe' ! -iname '*.drv' ! -iname '*.sys' \
  ! -iname '*.nls' ! -iname '*.vxd' ! -iname '*.tlb' ! -iname '*.ttf' ! -iname '*.fon' \
  ! -iname '*.ocx' ! -iname '*.cpl' ! -iname '*.acm' ! -iname '*.ax' ! -iname '*.ds' \
  -exec sh -c 'for f; do cp -p "$f" "$f.own" && mv -f "$f.own" "$f"; done' sh {} +
export WINEPREFIX="$PREFIX"

if [ "$1" = "--script" ]; then
  shift
  status=0
  bash "$@" || status=$?
  exit $status
fi

windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }
if [ -n "${TOVAK_SOURCE_DIR:-}" ]; then export TOVAK_SOURCE_DIR="$(windows_path "$TOVAK_SOURCE_DIR")"; fi
if [ -n "${TOVAK_BINARY_DIR:-}" ]; then export TOVAK_BINARY_DIR="$(windows_path "$TOVAK_BINARY_DIR")"; fi

status=0
wine "$@" || status=$?
exit $status
