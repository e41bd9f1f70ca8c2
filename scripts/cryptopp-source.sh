#!/usr/bin/env bash
# Prints the folder of the Crypto++ source that the Windows build compiles: Debian's source
# package of exactly the version of libcrypto++-dev installed here.  With --fetch it is unpacked
# first when it is not there yet (into $XDG_CACHE_HOME/tovak, else ~/.cache/tovak).
set -euo pipefail
VERSION="$(dpkg-query -W -f='${source:Version}' libcrypto++-dev)"
CACHE="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tovak"
DIR="$CACHE/libcrypto++-$VERSION"

if [ "${1:-}" = "--fetch" ] && [ ! -f "$DIR/integer.cpp" ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  if ! apt-get source --print-uris "libcrypto++=$VERSION" >/dev/null 2>&1; then
    # A deb-src twin of each Debian entry of the system (deb822 and one-line forms).
    LIST=/etc/apt/sources.list.d/tovak-deb-src.sources
    echo "setup: adding deb-src entries ($LIST)" >&2
    : | $SUDO tee "$LIST" >/dev/null
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$LIST" ] && grep -q '^Types:.*\bdeb\b' "$f" && grep -qi 'debian' "$f" || continue
      sed -n '/^Types:/s/.*/Types: deb-src/p; /^Types:/!p' "$f" | $SUDO tee -a "$LIST" >/dev/null
      echo | $SUDO tee -a "$LIST" >/dev/null
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list \
        | $SUDO tee /etc/apt/sources.list.d/tovak-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
  fi
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  (cd "$WORK" && apt-get source -qq "libcrypto++=$VERSION" >/dev/null 2>&1) \
    || { echo "setup: cannot fetch Debian's source of libcrypto++ $VERSION" >&2; exit 1; }
  mkdir -p "$CACHE"
  rm -rf "$DIR"
  mv "$WORK"/libcrypto++-*/ "$DIR"
fi
[ -f "$DIR/integer.cpp" ] || { echo "no Crypto++ source in $DIR (run scripts/setup.sh)" >&2; exit 1; }
echo "$DIR"
