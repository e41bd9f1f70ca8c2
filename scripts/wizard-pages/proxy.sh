# The proxy settings page on its own ("/setproxy") of an installed product: as it opens, and
# with a named HTTP proxy and a user name chosen.  The product is installed silently first.
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_PROGRAM='C:\tovak.setup'
FLOW_SWITCHES='/setproxy'
flow_prepare() {
  cp "$machine/drive_c/Program Files/Brenn Software/Tovak4/Setup/setup.ovr" "$machine/drive_c/tovak.setup"
}
flow_script() {
  cat <<'SCRIPT'
dialog template=257 check 5031; pick 5033 HTTP; type 5036 proxy.example; type 5037 3128; check 5040; type 5043 user; png proxy-named.png; click 2
SCRIPT
}
