# The installation in the progress-window mode: the small progress window, pictured when it
# opens and again while the installation runs.
FLOW_SWITCHES='/sfx /sfxstorage C:\sfx /silent /progress'
flow_script() {
  cat <<'SCRIPT'
dialog template=263 wait 200; png progress-running.png
SCRIPT
}
