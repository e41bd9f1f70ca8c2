#!/usr/bin/env bash
# Shows the package machinery end to end with the project's tools:
#   a stand-in program file in two versions, a signed full package of each, the difference
#   package between them, version 2 rebuilt from version 1 and the difference (as the setup
#   program does it), its signature checked and its content compared.
# Usage: scripts/demo.sh [BUILD_DIR]   (default: build/ of the source tree)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build}" && pwd)"
TOOLS="$BUILD_DIR/tools"
for t in tvstandin tvpack tvdiff tvsign; do
  if [ ! -x "$TOOLS/$t" ]; then
    echo "demo: $TOOLS/$t is missing; build the project first (scripts/setup.sh)" >&2
    exit 1
  fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tovak-demo.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export W32_MACHINE="$WORK/machine"
cd "$WORK"

step() { echo; echo "== $*"; }
run() { local cmd="$1"; shift; echo "\$ ${cmd##*/} $*"; "$cmd" "$@"; }

step "a stand-in program file, version 1, and version 2 with a few edits"
run "$TOOLS/tvstandin" --seed 1 3M program-v1.bin
run "$TOOLS/tvstandin" --revise --seed 2 program-v1.bin program-v2.bin

step "signed full packages of both versions"
run "$TOOLS/tvpack" program-v1.bin program-v1.pkg --sign
run "$TOOLS/tvpack" program-v2.bin program-v2.pkg --sign
run "$TOOLS/tvsign" --verify --mode 2 program-v1.pkg

step "the difference package from version 1 to version 2"
run "$TOOLS/tvdiff" --packages program-v1.pkg program-v2.pkg program-v1-v2.dpk

step "version 2 rebuilt from version 1 and the difference"
run "$TOOLS/tvdiff" --apply --packages program-v1.pkg program-v1-v2.dpk rebuilt-v2.pkg
run "$TOOLS/tvsign" --verify --mode 2 rebuilt-v2.pkg
run "$TOOLS/tvpack" --unpack --verify rebuilt-v2.pkg rebuilt-v2.bin
run cmp program-v2.bin rebuilt-v2.bin
echo "rebuilt content equals version 2"
run cmp program-v2.pkg rebuilt-v2.pkg
echo "rebuilt package equals the signed full package of version 2"

step "sizes"
ls -l program-v1.bin program-v2.bin program-v1.pkg program-v2.pkg program-v1-v2.dpk | awk '{printf "%10d  %s\n", $5, $9}'

echo
echo "demo: OK"
