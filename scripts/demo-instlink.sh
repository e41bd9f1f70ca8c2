#!/usr/bin/env bash
# Shows the setup-interface library and dbpatch on a simulated Windows XP machine on which the
# product is installed (its registry key, its setup folder with this build's instlink.dll and,
# as "setup.ovr", the signed setup stand-in that records how it was run):
#   1. a product module (the stand-in instlinkhost) sets and reads the proxy settings;
#   2. it has updates downloaded: the setup program updates itself first and is run again;
#   3. the uninstall entry's "rundll32 instlink.dll,RunSetup" runs the maintenance wizard;
#   4. a virus-database package that tvrelease made is applied by dbpatch, started by the
#      self-extracting wrapper's stand-in.
# Usage: scripts/demo-instlink.sh [BUILD_DIR]   (default: build/ of the source tree)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build}" && pwd)"
W32="$BUILD_DIR/compat/win32"
STANDINS="$BUILD_DIR/tests/standins"
for f in "$W32/w32machine" "$W32/w32run" "$BUILD_DIR/instlink/instlink.dll" "$BUILD_DIR/dbpatch/dbpatch" \
         "$STANDINS/instlinkhost" "$STANDINS/setupstandin" "$STANDINS/sfxstandin" "$BUILD_DIR/tools/tvrelease"; do
  if [ ! -e "$f" ]; then
    echo "demo-instlink: $f is missing; build the project first (scripts/setup.sh)" >&2
    exit 1
  fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-instlink.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export W32_MACHINE="$WORK/machine"
export W32_UI_TRANSCRIPT="$WORK/transcript.txt"
export W32_UI_SCRIPT=""

step() { echo; echo "== $*"; }
SETUP_WIN='C:\Program Files\Brenn Software\Tovak4\setup'
SETUP="$W32_MACHINE/drive_c/Program Files/Brenn Software/Tovak4/setup"
INSTLINK="$SETUP_WIN\\instlink.dll"
host() { echo "\$ instlinkhost instlink.dll $*"; "$W32/w32run" --cmdline "instlinkhost \"$INSTLINK\" $*" "$STANDINS/instlinkhost"; }
runs() { sed 's/^/  ran: /; s/\t/  /' "$SETUP/standin-runs.txt"; rm -f "$SETUP/standin-runs.txt"; }

step "a machine with the product installed"
"$W32/w32machine" create "$W32_MACHINE" --profile XP > /dev/null
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Brenn Software\\Tovak\\4.0]\r\n"SetupVersion"=dword:00000156\r\n"Tovak4ProgramFolder"="C:\\\\Program Files\\\\Brenn Software\\\\Tovak4"\r\n' \
  | iconv -f ASCII -t UTF-16 > "$WORK/product.reg"
"$W32/w32machine" reg import "$W32_MACHINE" "$WORK/product.reg"
mkdir -p "$SETUP"
cp "$BUILD_DIR/instlink/instlink.dll" "$SETUP/instlink.dll"
cp "$STANDINS/setupstandin" "$SETUP/setup.ovr"
printf '[Parts]\r\npart.setup=setup_wq_lum-156\r\npart.rzb=rzb_wq_lum-157\r\n' > "$SETUP/setup.ini"
echo "$SETUP_WIN: $(cd "$SETUP" && ls | tr '\n' ' ')"

step "1. proxy settings: written (the password protected for the machine) and read back"
host SetProxy NULL 2 proxy.example 3128 alice s3cret
grep NetPwd "$SETUP/setup.ini" | cut -c1-40 | sed 's/$/.../'
host GetProxy NULL

step "2. updates downloaded: the setup program updates itself (0x20000010) and runs again"
printf '20000010\r\n20000001\r\n' > "$SETUP/standin-codes.txt"
host UpdatePackages NULL NULL 0 2
runs

step "3. the uninstall entry: rundll32 instlink.dll,RunSetup"
# The entry names the library by its short path, which holds no blanks.
SHORT='C:\PROGRA~1\BRENNS~1\Tovak4\setup\instlink.dll'
printf '20000001\r\n' > "$SETUP/standin-codes.txt"
echo "\$ rundll32 $SHORT,RunSetup"
"$W32/w32run" --cmdline "rundll32 $SHORT,RunSetup" "$W32_MACHINE/drive_c/WINDOWS/system32/rundll32.exe"
runs

step "4. a virus-database package (release 344) applied by dbpatch"
"$BUILD_DIR/tools/tvrelease" --out "$WORK/release" --version 344 > /dev/null
UNPACKED="$W32_MACHINE/drive_c/Documents and Settings/User/Local Settings/Temp/rzb update"
mkdir -p "$UNPACKED"
cp -r "$WORK/release/." "$UNPACKED/"
cp "$BUILD_DIR/dbpatch/dbpatch" "$UNPACKED/dbpatch.exe"
printf '20000000\r\n' > "$SETUP/standin-codes.txt"
FOLDER='C:\Documents and Settings\User\Local Settings\Temp\rzb update'
echo "\$ sfxstandin dbpatch.exe \"$FOLDER\""
"$W32/w32run" --cmdline "sfxstandin \"$FOLDER\\dbpatch.exe\" \"$FOLDER\"" "$STANDINS/sfxstandin"
runs
echo "  message box: $(grep -o 'caption=.*style=[A-Z_|]*' "$W32_UI_TRANSCRIPT" | tail -1)"

echo
echo "demo-instlink: OK"
