# The installation's pages in the wizard from the release's self-extracting folder, each in the
# state a person sees first, and again where a choice changes it: the licence agreed, the
# folder typed, the Custom install type with a component taken off; the full progress window
# while the installation runs; the finish page.
FLOW_SWITCHES='/sfx /sfxstorage C:\sfx'
flow_script() {
  cat <<'SCRIPT'
dialog template=251 click 5052
dialog template=259 click 5052
dialog template=258 check 5021; png licence-agreed.png; click 5052
dialog template=252 type 5002 "C:\\Programs\\Tovak"; png destination-typed.png; click 5052
dialog template=255 pick 5010 #2; toggle 5011 "#1/#0"; png custom.png; click 5052
dialog template=253 click 5052
dialog template=256 wait 200; png progress-running.png
dialog template=254 click 5053
SCRIPT
}
