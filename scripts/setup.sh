#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Safe to run again.  Usage: scripts/setup.sh [BUILD_DIR [extra cmake options...]]
#        scripts/setup.sh --install-only   (only the packages and the Crypto++ source)
# The Windows build's Crypto++ source is unpacked into the folder that
# scripts/cryptopp-source.sh prints.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
INSTALL_ONLY=0
if [ "${1:-}" = "--install-only" ]; then INSTALL_ONLY=1; shift; fi
BUILD_DIR="${1:-$ROOT/build}"
shift || true

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcrypto++-dev zlib1g-dev libsqlite3-dev
  g++-mingw-w64-i686 gcc-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
  clang libclang-rt-14-dev
  xdelta3 pigz openssl coreutils python3 liblnk-utils
  nginx-light tinyproxy dante-server libcurl4-openssl-dev curl
  libcairo2-dev libpango1.0-dev libharfbuzz-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra fonts-ipafont-gothic
  # The Windows build and its tests under Wine (32-bit Wine needs the i386 architecture; its
  # ODBC driver manager works over the host's unixODBC, as Windows' own always works).
  g++-mingw-w64-i686-posix googletest dpkg-dev wine wine32:i386 libodbc2:i386
)
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Crypto++ source for the Windows build: Debian's source package of the version the Linux
# build links (apt-get source needs a deb-src entry; one is made from the system's Debian entries).
"$ROOT/scripts/cryptopp-source.sh" --fetch >/dev/null

((INSTALL_ONLY)) && exit 0

cmake -S "$ROOT" -B "$BUILD_DIR" "$@" >/dev/null
# BUILD_TARGETS narrows the build to those targets (the fuzzing build needs only its own); JOBS
# caps the parallel jobs (default: every processor).
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
