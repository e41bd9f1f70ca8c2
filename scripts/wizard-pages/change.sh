# The change page of an installed product (the component page with its one "Change" item),
# after a silent installation.
FLOW_BEFORE='/sfx /sfxstorage C:\sfx /silent'
FLOW_SWITCHES='/sfx /sfxstorage C:\sfx /change'
flow_script() {
  cat <<'SCRIPT'
dialog template=255 toggle 5011 "#1/#0"; png change-toggled.png; click 2
msgbox IDYES
SCRIPT
}
