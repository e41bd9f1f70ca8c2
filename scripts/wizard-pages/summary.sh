# The summary of the last update, as the product asks for it after a silent installation.
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_SWITCHES='/showsummary /silent'
flow_script() {
  cat <<'SCRIPT'
dialog template=265 click 8
SCRIPT
}
