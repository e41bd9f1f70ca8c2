#!/usr/bin/env bash
# A virus-database package applied on Windows.  The product is installed as the setup program
# leaves it (its registry key; its setup folder with instlink.dll and, as "setup.ovr", the signed
# setup stand-in, which records its runs); the release builder's folder of a newer release is
# where the self-extracting wrapper unpacked it.  dbpatch ends with 0 after instlink ran a copy of
# the stand-in for the download (the folder one quoted argument) and for the installation.
# Usage (in a fresh prefix, through wine-run.sh --script):
#   dbpatch_update.sh EXITCODE DBPATCH INSTLINK SETUPSTANDIN TVRELEASE
set -euo pipefail
EXITCODE="$1"
DBPATCH="$2"
INSTLINK="$3"
STANDIN="$4"
TVRELEASE="$5"

fail() { echo "FAILED: $*"; exit 1; }

KEY='HKLM\Software\Brenn Software\Tovak\4.0'
wine reg add "$KEY" /v SetupVersion /t REG_DWORD /d 342 /f >/dev/null 2>&1
wine reg add "$KEY" /v Tovak4ProgramFolder /d 'C:\Program Files\Tovak4' /f >/dev/null 2>&1
SETUP="$WINEPREFIX/drive_c/Program Files/Tovak4/setup"
mkdir -p "$SETUP"
cp "$INSTLINK" "$SETUP/instlink.dll"
cp "$STANDIN" "$SETUP/setup.ovr"
printf '[Parts]\r\npart.setup=setup_wq_lum-156\r\npart.rzb=rzb_wq_lum-157\r\n' > "$SETUP/setup.ini"
printf '20000000\r\n' > "$SETUP/standin-codes.txt"

UNPACKED="$WINEPREFIX/drive_c/rzb update"
W32_MACHINE="$WINEPREFIX/release-machine" "$TVRELEASE" --out "$UNPACKED" --version 344 >/dev/null
cp "$DBPATCH" "$UNPACKED/dbpatch.exe"

out="$(wine "$EXITCODE" 'C:\rzb update\dbpatch.exe' /silent /sfxstorage 'C:\rzb update' | tr -d '\r')"
echo "$out"
[ "$out" = "exit code: 0x00000000" ] || fail "dbpatch ended otherwise"
runs="$(tr -d '\r' < "$SETUP/standin-runs.txt")"
echo "$runs"
expected="$(printf 'tovak.setup\t/downloadpkgs /noreboot /updaterzb /verysilent /sfx /sfxstorage "C:\\rzb update" \ntovak.setup\t/refresh /noreboot /updaterzb /verysilent /sfx ')"
[ "$runs" = "$expected" ] || fail "the setup program did not run as expected"
ls "$SETUP" | grep -q '\.setup$' && fail "a copy of the setup program was left behind"
echo "database update: passed"
