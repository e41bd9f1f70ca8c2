#!/usr/bin/env bash
# Sets up and runs every test: the normal build, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the window system's and the wizard's tests with ThreadSanitizer,
# the Windows cross-compile check, short fuzzing runs, and the 32-bit Windows build with its
# tests and run-level checks under Wine.
# Usage: scripts/test.sh   (FUZZ_SECONDS=N sets each fuzz target's run time, default 20)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
export TOVAK_TEST_TMP="${TOVAK_TEST_TMP:-$(mktemp -d)}"

step() { echo; echo "=== $* ==="; }

step "normal build"
"$ROOT/scripts/setup.sh" "$ROOT/build"
step "tests (normal build)"
(cd "$ROOT/build" && ctest --output-on-failure -j"$JOBS")

step "sanitizer build"
"$ROOT/scripts/setup.sh" "$ROOT/build-asan" -DTOVAK_SANITIZE=ON -DTOVAK_BENCH=OFF
step "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$JOBS")

step "thread sanitizer build (the window system's tests, the wizard's windows and progress window)"
cmake -S "$ROOT" -B "$ROOT/build-tsan" -DTOVAK_TSAN=ON -DTOVAK_BENCH=OFF >/dev/null
cmake --build "$ROOT/build-tsan" -j"$JOBS" --target test_compat test_engine
step "tests (ThreadSanitizer)"
(cd "$ROOT/build-tsan" && ctest --output-on-failure -j"$JOBS" \
  -R '^(UiTest|PngTest|CommonControlsTest|RichEditTest|GdiTest|MsgBoxTest|WizardFrameworkTest|ProgressTest|OwnControlsTest)\.')

step "Windows cross-compile check"
"$ROOT/scripts/check-mingw.sh" "$ROOT/build"

step "fuzzing (${FUZZ_SECONDS}s per target)"
BUILD_TARGETS=fuzz_all CC=clang CXX=clang++ "$ROOT/scripts/setup.sh" "$ROOT/build-fuzz" -DTOVAK_FUZZ=ON -DTOVAK_BENCH=OFF
"$ROOT/scripts/fuzz.sh" "$ROOT/build-fuzz" "$FUZZ_SECONDS"

step "Windows build (MinGW-w64, 32-bit)"
JOBS="$JOBS" "$ROOT/scripts/build-windows.sh" "$ROOT/build-windows" "$ROOT/build"
step "tests under Wine (Windows build)"
(cd "$ROOT/build-windows" && ctest --output-on-failure -j"$JOBS")

step "all tests passed"
