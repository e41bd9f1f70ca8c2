# The installation in the wizard from the release's self-extracting folder: the language
# choice, the pages up to the finish page and the full progress window between them.
FLOW_SWITCHES='/sfx /sfxstorage C:\sfx'
flow_script() {
  cat <<'SCRIPT'
# Pages without a line of their own are passed with Enter (their default button, Next); the
# licence must be agreed to first.
dialog template=258 check 5021; click 5052
dialog template=256 wait 200; png progress-running.png
SCRIPT
}
