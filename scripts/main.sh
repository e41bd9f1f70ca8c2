#!/usr/bin/env bash
# Sets everything up and runs the main job:
#   1. the setup program on a fresh simulated Windows XP machine: "tovaksetup /v" answers the
#      version query in a message box; the box's text comes from the UI transcript, and the
#      program's full 32-bit exit code from the layer's w32run tool;
#   2. the setup-interface library and dbpatch on an installed product (scripts/demo-instlink.sh);
#   3. the package machinery end to end (scripts/demo.sh).
# Usage: scripts/main.sh [BUILD_DIR]   (default: build/ of the source tree)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
"$ROOT/scripts/setup.sh" "$BUILD_DIR"

W32="$BUILD_DIR/compat/win32"
SETUP="$BUILD_DIR/tovaksetup/tovaksetup"
for f in "$W32/w32machine" "$W32/w32run" "$SETUP"; do
  if [ ! -x "$f" ]; then
    echo "main: $f is missing; the build did not make it" >&2
    exit 1
  fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-main.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export W32_MACHINE="$WORK/machine"
export W32_UI_TRANSCRIPT="$WORK/transcript.txt"

echo "== a fresh simulated machine (Windows XP)"
"$W32/w32machine" create "$W32_MACHINE" --profile XP

echo
echo "== the setup program's version query"
echo "\$ w32run tovaksetup /v"
"$W32/w32run" --cmdline "tovaksetup /v" "$SETUP"

echo
echo "== the message box the program showed (from the UI transcript)"
python3 - "$W32_UI_TRANSCRIPT" <<'PY'
import re, sys

ESCAPES = {"n": "\n", "r": "\r", "t": "\t"}

def unquote(value):
    if not value.startswith('"'):
        return value
    return re.sub(r'\\(x[0-9A-Fa-f]{2}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) == 3 else ESCAPES.get(m.group(1), m.group(1)),
                  value[1:-1])

for line in open(sys.argv[1], encoding="utf-8"):
    if not line.startswith("msgbox "):
        continue
    fields = dict(re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', line))
    print("caption: " + unquote(fields.get("caption", '""')))
    print("text:")
    for text_line in unquote(fields.get("text", '""')).rstrip("\n").split("\n"):
        print(("  " + text_line).rstrip())
    print("answer:  %s (%s)" % (fields.get("answer", "?"), fields.get("by", "?")))
PY

echo
"$ROOT/scripts/demo-instlink.sh" "$BUILD_DIR"

echo
exec "$ROOT/scripts/demo.sh" "$BUILD_DIR"
