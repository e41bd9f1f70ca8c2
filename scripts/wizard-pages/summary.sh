# The summary of the last update, as the product has it written and shown at the end of an
# update ("/stopstat"), after a silent installation.
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_SWITCHES='/stopstat /silent'
flow_script() {
  cat <<'SCRIPT'
dialog template=265 click 8
SCRIPT
}
