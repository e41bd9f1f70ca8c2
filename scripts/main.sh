#!/usr/bin/env bash
# Sets everything up and runs the main job: the product's life on a fresh simulated Windows XP
# machine.
#   1. the release builder makes release 342 of the product and its self-extracting folder, and
#      release 344 (with the setup program of build 344), which nginx serves as the update;
#   2. the setup program installs the product silently from the self-extracting folder, as the
#      self-extracting installer starts it ("setup.exe /sfx /sfxstorage C:\sfx /silent"), and the
#      machine tool shows what was installed: the program folder's files, the services and
#      drivers, the shortcuts and the uninstall entry (after the restart the installation asks
#      for, the services run);
#   3. the installed product is updated to release 344 from nginx, and the difference is shown;
#   4. the product is uninstalled, and the machine is shown to be as it was before.
# Every exit code is the program's full 32-bit code, printed by the layer's w32run.
# Usage: scripts/main.sh [BUILD_DIR]   (default: build/ of the source tree)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
"$ROOT/scripts/setup.sh" "$BUILD_DIR"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"

W32="$BUILD_DIR/compat/win32"
SETUP="$BUILD_DIR/tovaksetup/tovaksetup"
SETUP_344="$BUILD_DIR/tests/tovaksetup-344"  # the program of build 344, which the tests make
RELEASE="$BUILD_DIR/tools/tvrelease"
for f in "$W32/w32machine" "$W32/w32run" "$SETUP" "$RELEASE"; do
  if [ ! -x "$f" ]; then
    echo "main: $f is missing; the build did not make it" >&2
    exit 1
  fi
done
if [ ! -x "$SETUP_344" ]; then
  cmake --build "$BUILD_DIR" -j3 --target tovaksetup-344 >/dev/null
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-main.XXXXXX")"
SERVERS="$WORK/servers"
cleanup() {
  "$ROOT/tests/servers/stop.sh" "$SERVERS" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export W32_UI_TRANSCRIPT="$WORK/transcript.txt"
MACHINE="$WORK/machine"
PROGRAM='C:\Program Files\Brenn Software\Tovak4'
PROGRAM_HOST="$MACHINE/drive_c/Program Files/Brenn Software/Tovak4"

section() { echo; echo "== $*"; }
machine() { "$W32/w32machine" "$1" "$MACHINE" "${@:2}"; }
registry() { "$W32/w32machine" reg export "$MACHINE" "$@"; }
# Runs a program of the machine (a path below C:) with a command line.
run() {
  local program="$1"; shift
  echo "\$ $*"
  "$W32/w32run" --machine "$MACHINE" --cmdline "$*" "$MACHINE/drive_c/$program"
}
# The installed product's setup program, as the setup-interface library runs it: a copy of
# setup.ovr; again while it reports that it has replaced itself (0x20000010).
run_installed() {
  local out code
  for _ in 1 2 3; do
    cp "$PROGRAM_HOST/Setup/setup.ovr" "$MACHINE/drive_c/tovak.setup"
    out="$(run tovak.setup "tovak.setup $*")"
    echo "$out"
    rm -f "$MACHINE/drive_c/tovak.setup"
    code="${out##*exit code: }"
    [ "$code" = "0x20000010" ] || break
  done
}
look() {
  machine files >"$1.files"
  registry >"$1.reg"
  machine services >"$1.services"
}
# What changed between two looks (lines added with +, lines gone with -), less the lines that
# match the pattern of what is kept on purpose.
changes() {
  local kept="$3"
  for part in files reg services; do
    { diff "$1.$part" "$2.$part" || true; } | { grep '^[<>]' || true; } |
      sed -e 's/^</-/' -e 's/^>/+/' | { grep -Ev "$kept" || true; }
  done
}

section "the network servers (nginx serves the update)"
"$ROOT/tests/servers/start.sh" "$SERVERS" "$WORK/www" >/dev/null
# shellcheck disable=SC1091
. "$SERVERS/ports.env"
URL="http://127.0.0.1:$HTTP_PORT/tovak"
echo "update server: $URL"

section "release 342 and its self-extracting folder (tools/tvrelease)"
export W32_MACHINE="$WORK/tools-machine"
"$RELEASE" --out "$WORK/release-342" --version 342 --server-url "$URL" --setup-program "$SETUP" --sfx "$WORK/sfx"
echo "self-extracting folder: $(ls "$WORK/sfx" | wc -l) files, $(du -sh "$WORK/sfx" | cut -f1)"
"$RELEASE" --out "$WORK/www/tovak" --version 344 --previous "$WORK/release-342" --server-url "$URL" \
  --setup-program "$SETUP_344"
unset W32_MACHINE

section "a fresh simulated machine (Windows XP)"
"$W32/w32machine" create "$MACHINE" --profile XP
# The self-extracting installer's work: the folder unpacked on the machine.
cp -r "$WORK/sfx" "$MACHINE/drive_c/sfx"
run sfx/setup.exe "setup.exe /v" >/dev/null   # the user's first program: his profile is made
look "$WORK/before"

section "the silent installation from the self-extracting folder"
run sfx/setup.exe 'setup.exe /sfx /sfxstorage C:\sfx /silent'

section "what was installed"
machine files "$PROGRAM" | grep -v '\\$' >"$WORK/program-files.txt"
echo "-- the program folder ($(wc -l <"$WORK/program-files.txt") files):"
head -12 "$WORK/program-files.txt"
echo "   ..."
echo "-- the shortcuts:"
machine files 'C:\Documents and Settings\All Users' | grep -E '\.(lnk|url)$'
echo "-- the uninstall entry:"
registry 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\tovak!' | grep '='
echo "-- the services and drivers (made now, started by Windows at the restart):"
machine services | grep -Ei 'tovak|qtx|ekdm'
section "the restart the installation asked for (w32machine restart)"
machine restart | tail -3
machine services | grep -Ei 'tovak|qtx|ekdm'
look "$WORK/installed"

section "the update to release 344 from nginx"
run_installed "/update /silent"
machine restart >/dev/null
look "$WORK/updated"
echo "-- what the update changed (files, registry, services):"
changes "$WORK/installed" "$WORK/updated" '_wq_lumI\.tm~|tvstandin\.log' >"$WORK/update-changes.txt"
head -40 "$WORK/update-changes.txt"
echo "   ($(wc -l <"$WORK/update-changes.txt") lines in all)"

section "the uninstallation"
run_installed "/uninstall /silent"
machine restart >/dev/null
look "$WORK/after"
echo "-- what differs from the fresh machine (less what is kept on purpose: the installer's"
echo "   folder, the setup runs' temporary folders, the stand-ins' record):"
LEFT="$(changes "$WORK/before" "$WORK/after" 'C:\\sfx\\|_wq_lumI\.tm~|tvstandin\.log')"
if [ -z "$LEFT" ]; then
  echo "   nothing: the machine is clean"
else
  echo "$LEFT"
  exit 1
fi
