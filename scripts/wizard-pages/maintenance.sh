# The installed product's setup program run without an operation, as the uninstall entry and
# the product run it: the maintenance page and what the chosen operation shows.  The product is
# installed silently first; the installed program runs as a copy (it may replace itself).
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_PROGRAM='C:\tovak.setup'
flow_prepare() {
  cp "$machine/drive_c/Program Files/Brenn Software/Tovak4/Setup/setup.ovr" "$machine/drive_c/tovak.setup"
}
flow_script() {
  cat <<'SCRIPT'
# Pages without a line of their own are passed with Enter (their default button).
SCRIPT
}
