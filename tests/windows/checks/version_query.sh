#!/usr/bin/env bash
# The version query on a fresh Windows: the program ends with the full exit code 0x20000001
# ("nothing done"), and it leaves the product's registry key alone.
# Usage (in a fresh prefix, through wine-run.sh --script): version_query.sh EXITCODE TOVAKSETUP
set -euo pipefail
EXITCODE="$1"
TOVAKSETUP="$2"

fail() { echo "FAILED: $*"; exit 1; }

out="$(wine "$EXITCODE" "$TOVAKSETUP" /v | tr -d '\r')"
echo "$out"
[ "$out" = "exit code: 0x20000001" ] || fail "the version query ended otherwise"
if wine reg query 'HKLM\Software\Brenn Software\Tovak\4.0' >/dev/null 2>&1; then
  fail "the version query made the product's registry key"
fi
echo "version query: passed"
