#!/usr/bin/env bash
# The product's silent installation on Windows from a self-extracting folder that the release
# builder made (the Windows build's setup program as its setup.exe, the Windows build's stand-ins
# of the product's programs), the restart it asks for, and the uninstallation:
#   - the installation ends with 0x20000000, logs no error or warning, and leaves the product's
#     key, its files, shortcuts, file type, self-registered libraries, uninstall entry and
#     automatic services; after the restart the services run;
#   - the uninstallation (the installed setup.ovr run as the setup-interface library runs it)
#     ends with 0x20000000, logs no error or warning, stops the services, runs the mail wizard's
#     removal, and after the restart the files and the registry are as they were
#     before the installation, less what is kept on purpose and what Windows itself has but a
#     fresh Wine prefix lacks (see KEPT_FILES and KEPT_REGISTRY).
# Usage (in a fresh prefix, through wine-run.sh --script):
#   install_uninstall.sh EXITCODE TOVAKSETUP STANDINS TVRELEASE
set -euo pipefail
EXITCODE="$1"
TOVAKSETUP="$2"
STANDINS="$3"
TVRELEASE="$4"

fail() { echo "FAILED: $*"; exit 1; }
DRIVE_C="$WINEPREFIX/drive_c"
WORK="$WINEPREFIX/check"
mkdir -p "$WORK"

# Runs a program with the launcher; prints and returns (in $code) its full exit code.
run() {
  local out
  out="$(wine "$EXITCODE" "$@" | tr -d '\r')"
  echo "$*: $out"
  code="${out#exit code: }"
}
# The run's log holds no error or warning (as on the layer's machine of the same Windows); it
# goes then, so that the looks do not see it.
clean_log() {
  local problems
  problems="$(tr -d '\r' <"$DRIVE_C/setup.log" | grep -E ' (ERROR|WARNING!):' || true)"
  rm -f "$DRIVE_C/setup.log"
  [ -z "$problems" ] || fail "the run logged problems:"$'\n'"$problems"
}
# Windows' restart: Wine ends every process (the services too) and boots (the renames and
# deletions waiting for the restart are done); the next program boots it once more, and the
# automatic services start again.
restart() {
  wineserver -w
  wineboot -r >/dev/null 2>&1
  wineserver -w
}
# The prefix's files below drive C: and its registry (regedit's export, each value on one line
# after its key), one entry a line.
look() {
  (cd "$DRIVE_C" && find . | LC_ALL=C sort) >"$WORK/$1.files"
  wine regedit /E 'C:\look.reg' >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$DRIVE_C/look.reg" | tr -d '\r' | awk '
    /^\[/ { key = $0; print key; next }
    /^$/ { next }
    { value = value $0 }
    /\\$/ { sub(/\\$/, "", value); next }
    { sub(/^ +/, "", value); print key " " value; value = "" }' | LC_ALL=C sort >"$WORK/$1.reg"
  rm -f "$DRIVE_C/look.reg"
}
# The lines of one look that are not in the other, less those that match the pattern.
added() { LC_ALL=C comm -13 "$1" "$2" | { grep -Ev "$3" || true; }; }

# What may differ after the uninstallation: the installer's folder, the setup runs' temporary
# folders, the stand-ins' record; config.nt, which the installation extends and the
# uninstallation leaves without its line (Windows has it from the start, a fresh prefix not).
KEPT_FILES='^\./sfx(/|$)|/Temp/_wq_lumI\.tm~|^\./windows/tvstandin\.log$|^\./windows/system32/config\.nt$'
# Keys and values that Windows has from the start and a fresh prefix not, which the
# installation makes and the uninstallation empties (the shared-library counts, the virtual
# device drivers' list); what Wine itself rewrites at each boot (its display driver's keys, the
# drivers' dates).
KEPT_REGISTRY='^\[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\]$'
KEPT_REGISTRY+='|^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\VirtualDeviceDrivers\]( "VDD"=hex\(7\):00,00,00,00)?$'
KEPT_REGISTRY+='|^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\'
KEPT_REGISTRY+='|^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\[^]]*\] "DriverDateData"='

W32_MACHINE="$WORK/release-machine" "$TVRELEASE" --out "$WORK/release" --version 342 \
  --server-url http://127.0.0.1:9/srv --setup-program "$TOVAKSETUP" --standins "$STANDINS" \
  --sfx "$DRIVE_C/sfx" >/dev/null
# The user's first program (the installer's version query); then the Windows before.
run 'C:\sfx\setup.exe' /v
restart
look before

run 'C:\sfx\setup.exe' /sfx /sfxstorage 'C:\sfx' /silent /savelog 'C:\setup.log'
[ "$code" = "0x20000000" ] || fail "the installation ended otherwise"
clean_log
PRODUCT_KEY='HKLM\Software\Brenn Software\Tovak\4.0'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tovak!'
PROGRAM="$DRIVE_C/Program Files/Brenn Software/Tovak4"
# A value's data as "reg query" shows it; without a name the key's default value.
value() {
  if [ -n "${2:-}" ]; then
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
  else
    wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p'
  fi
}
[ "$(value "$PRODUCT_KEY" Tovak4ProgramFolder)" = 'C:\Program Files\Brenn Software\Tovak4' ] ||
  fail "the product's key names no program folder"
[ "$(value "$PRODUCT_KEY" SetupVersion)" = 0x156 ] || fail "the product's key has no setup version 342"
[ "$(value "$UNINSTALL_KEY" DisplayName)" = 'tovak! Antivirus' ] || fail "no uninstall entry"
value "$UNINSTALL_KEY" UninstallString | grep -q 'instlink\.dll,RunSetup$' || fail "the uninstall entry runs no setup"
[ "$(value 'HKCR\.qtxs')" = qtxsfile ] || fail "no file type .qtxs"
# The self-registering libraries ran their own registration (Windows programs of this build).
[ -n "$(value 'HKCR\TovakStandIn.kvascr\CLSID')" ] || fail "the script blocker library is not registered"
for f in wupTovak.exe Setup/setup.ovr Setup/instlink.dll DATA/tovak4.ini; do
  [ -f "$PROGRAM/$f" ] || fail "$f is not installed"
done
(cd "$DRIVE_C" && find . -path '*/Start Menu/Programs/tovak! Antivirus/tovak! Antivirus.lnk' | grep -q .) ||
  fail "no shortcut in the start menu"
# The services start with Windows, as the local system (Wine runs them in the user's account).
for service in 'tovak! Antivirus' qtxUpdSv; do
  key='HKLM\System\CurrentControlSet\Services\'"$service"
  [ "$(value "$key" Start)" = 0x2 ] && [ "$(value "$key" ObjectName)" = LocalSystem ] ||
    fail "the service $service does not start with Windows as the local system"
done
echo "installed: key, uninstall entry, files, shortcut, file type, libraries, services"

restart
# Wine's service manager starts the automatic services one after the other once it answers:
# each gets a while to be running.
running() {
  local n
  for n in $(seq 40); do
    wine sc query "$1" | tr -d '\r' | grep -q 'STATE *: 4 *RUNNING' && return 0
    sleep 0.5
  done
  return 1
}
for service in 'tovak! Antivirus' qtxUpdSv; do
  running "$service" || fail "the service $service does not run"
done
echo "after the restart: the services run"

cp "$PROGRAM/Setup/setup.ovr" "$DRIVE_C/tovak.setup"
run 'C:\tovak.setup' /uninstall /silent /savelog 'C:\setup.log'
rm -f "$DRIVE_C/tovak.setup"
[ "$code" = "0x20000000" ] || fail "the uninstallation ended otherwise"
clean_log
# The stand-ins' record: the uninstallation stopped the services and ran the mail protection
# wizard's removal.
record="$(tr -d '\r' <"$DRIVE_C/windows/tvstandin.log")"
for line in 'wupServ.exe stopped' 'qtxUpdSv.exe stopped' 'wupPopWz.exe /a-'; do
  grep -qxF "$line" <<<"$record" || fail "the stand-ins' record lacks \"$line\""
done
wine reg query "$PRODUCT_KEY" >/dev/null 2>&1 && fail "the product's key is left"
wine reg query "$UNINSTALL_KEY" >/dev/null 2>&1 && fail "the uninstall entry is left"
restart
look after
left="$(added "$WORK/before.files" "$WORK/after.files" "$KEPT_FILES"; added "$WORK/before.reg" "$WORK/after.reg" "$KEPT_REGISTRY")"
lost="$(added "$WORK/after.files" "$WORK/before.files" "$KEPT_FILES"; added "$WORK/after.reg" "$WORK/before.reg" "$KEPT_REGISTRY")"
[ -z "$left" ] || fail "the uninstallation left (files below C:, registry):"$'\n'"$left"
[ -z "$lost" ] || fail "the uninstallation took away:"$'\n'"$lost"
echo "uninstalled: the files and the registry are as before"
