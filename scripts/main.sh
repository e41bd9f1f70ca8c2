#!/usr/bin/env bash
# Sets everything up and runs the main job.
# For now the main job shows the package machinery: it makes signed full packages of two
# versions and the difference package between them, rebuilds the newer one and verifies it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh" "$ROOT/build"
exec "$ROOT/scripts/demo.sh" "$ROOT/build"
