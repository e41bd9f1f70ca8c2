# The maintenance page's own buttons on an installed product: its proxy settings (their button
# reads "OK"), the check for updates, which finds no server of the release's list and shows the
# error dialog, and from it the log viewer; then Cancel.  The product is installed silently
# first and then counts as an older build, for which the page offers Update (the entries:
# Change, Uninstall, Update, Repair); the installed program runs as a copy.
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_PROGRAM='C:\tovak.setup'
flow_prepare() {
  cp "$machine/drive_c/Program Files/Brenn Software/Tovak4/Setup/setup.ovr" "$machine/drive_c/tovak.setup"
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Brenn Software\\Tovak\\4.0]\r\n"SetupVersion"=dword:00000150\r\n' \
    >"$WORK/older-build.reg"
  "$W32MACHINE" reg import "$machine" "$WORK/older-build.reg" >/dev/null
}
flow_script() {
  cat <<'SCRIPT'
dialog template=268 pick 5115 #2; click 5098
dialog template=257 click 2
dialog template=268 pick 5115 #2; png maintenance-update.png; click 5099
dialog template=271 click 5112
dialog template=272 pick 5118 Normal; png log-normal.png; key escape
dialog template=271 click IDOK
dialog template=268 click 2
msgbox IDYES
SCRIPT
}
