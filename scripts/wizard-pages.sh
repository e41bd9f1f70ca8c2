#!/usr/bin/env bash
# Runs the setup program's wizard on fresh simulated machines with UI scripts and writes a PNG of
# every window it passes, for review of the pages' layouts in every UI language.
#
# Usage: scripts/wizard-pages.sh [LANGUAGE|all] [FLOW...]
#   LANGUAGE  cs de en es hu it ja nl pl pt-BR (default en), or all
#   FLOW      a flow of scripts/wizard-pages/ by name (default: every flow there)
# Environment: BUILD_DIR (default build/ of the source tree; configured and built when the
#   programs are missing), OUT (default $BUILD_DIR/wizard-pages), JOBS (parallel build jobs,
#   default 3).
# The pictures go to $OUT/<language>/<flow>/, with the UI transcript (transcript.txt) and the
# setup log (setup.log) of the run beside them.
#
# A flow is a bash file scripts/wizard-pages/<flow>.sh that sets
#   FLOW_SWITCHES   the setup program's switches (after "setup.exe"); the program runs from the
#                   release's self-extracting folder C:\sfx
#   FLOW_BEFORE     optional: switches of a silent run made first (an installed product)
#   FLOW_BEFORE_PROGRAM  optional: the program of that run (default C:\sfx\setup.exe)
#   FLOW_PROGRAM    optional: the program of the reviewed run (default C:\sfx\setup.exe)
# may define flow_prepare, run after that first run ($machine is the machine's host folder),
# and writes the UI script of the run to standard output in flow_script (the script's lines are
# described in compat/win32/README.md, "The UI driver"; a window without a line of its own gets
# the absent person's default, Enter).  $FLOW_LANGID holds the run's language.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
LANGUAGE="${1:-en}"
shift || true

declare -A LANGIDS=([cs]=1029 [de]=1031 [en]=1033 [es]=1034 [hu]=1038 [it]=1040 [ja]=1041 [nl]=1043 [pl]=1045 [pt-BR]=1046)
declare -A CODEPAGES=([cs]=1250 [de]=1252 [en]=1252 [es]=1252 [hu]=1250 [it]=1252 [ja]=932 [nl]=1252 [pl]=1250 [pt-BR]=1252)
declare -A PROGRAM_CODES=([cs]=cze [de]=ger [en]=eng [es]=esp [hu]=hun [it]=ita [ja]=jap [nl]=dut [pl]=pol [pt-BR]=por)

if [ "$LANGUAGE" = all ]; then
  LANGUAGES=(cs de en es hu it ja nl pl pt-BR)
elif [ -n "${LANGIDS[$LANGUAGE]:-}" ]; then
  LANGUAGES=("$LANGUAGE")
else
  echo "wizard-pages: unknown language '$LANGUAGE' (cs de en es hu it ja nl pl pt-BR or all)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  FLOWS=("$@")
else
  FLOWS=()
  for f in "$ROOT"/scripts/wizard-pages/*.sh; do FLOWS+=("$(basename "$f" .sh)"); done
fi
for flow in "${FLOWS[@]}"; do
  [ -f "$ROOT/scripts/wizard-pages/$flow.sh" ] || { echo "wizard-pages: no flow '$flow'" >&2; exit 2; }
done

# The programs: the setup program, the machine tools and the release builder.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  BUILD_TARGETS="tovaksetup w32run w32machine tvrelease" JOBS="${JOBS:-3}" "$ROOT/scripts/setup.sh" "$BUILD_DIR"
fi
cmake --build "$BUILD_DIR" -j"${JOBS:-3}" --target tovaksetup w32run w32machine tvrelease >/dev/null
SETUP="$BUILD_DIR/tovaksetup/tovaksetup"
W32RUN="$BUILD_DIR/compat/win32/w32run"
W32MACHINE="$BUILD_DIR/compat/win32/w32machine"
TVRELEASE="$BUILD_DIR/tools/tvrelease"

OUT="${OUT:-$BUILD_DIR/wizard-pages}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/wizard-pages.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# One release of the product with the setup program just built, in its self-extracting folder.
"$TVRELEASE" --out "$WORK/release" --version 342 --setup-program "$SETUP" --sfx "$WORK/sfx" >/dev/null

# Runs a program of the machine with a command line; prints nothing, returns its exit code line.
run_on() {
  local machine="$1" program="$2" line="$3"; shift 3
  local host="$machine/drive_c/${program#C:\\}"
  host="${host//\\//}"
  "$W32RUN" --machine "$machine" "$@" --cmdline "$line" "$host" 2>&1 | grep -o 'exit code: 0x[0-9A-F]*' || true
}

for language in "${LANGUAGES[@]}"; do
  for flow in "${FLOWS[@]}"; do
    FLOW_SWITCHES="" FLOW_BEFORE="" FLOW_BEFORE_PROGRAM='C:\sfx\setup.exe' FLOW_PROGRAM='C:\sfx\setup.exe'
    FLOW_LANGID="${LANGIDS[$language]}"
    unset -f flow_script flow_prepare
    # shellcheck source=/dev/null
    source "$ROOT/scripts/wizard-pages/$flow.sh"
    dir="$OUT/$language/$flow"
    rm -rf "$dir"
    mkdir -p "$dir"
    machine="$WORK/machine-$language-$flow"
    "$W32MACHINE" create "$machine" --lang "$FLOW_LANGID" --syslang "$FLOW_LANGID" \
      --codepage "${CODEPAGES[$language]}" >/dev/null
    mkdir -p "$machine/drive_c/sfx"
    cp -r "$WORK/sfx/." "$machine/drive_c/sfx/"
    lang_switch="/lang ${PROGRAM_CODES[$language]}"
    if [ -n "$FLOW_BEFORE" ]; then
      run_on "$machine" "$FLOW_BEFORE_PROGRAM" "setup.exe $lang_switch $FLOW_BEFORE" --ui-script /dev/null >/dev/null
    fi
    if declare -F flow_prepare >/dev/null; then flow_prepare; fi
    flow_script >"$WORK/script-$language-$flow.txt"
    code="$(run_on "$machine" "$FLOW_PROGRAM" "setup.exe $lang_switch $FLOW_SWITCHES /savelog C:\\wizard.log" \
      --ui-script "$WORK/script-$language-$flow.txt" --ui-transcript "$dir/transcript.txt" --png-dir "$dir")"
    cp "$machine/drive_c/wizard.log" "$dir/setup.log" 2>/dev/null || true
    echo "$language/$flow: $(find "$dir" -name '*.png' | wc -l) pictures, $code ($dir)"
  done
done
