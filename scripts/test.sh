#!/usr/bin/env bash
# Builds zyphgen with its tests (warnings as errors) and runs every test: unit, scenario
# and black-box. Pass "sanitize" to run them all under AddressSanitizer and UBSan.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
preset="${1:-debug}"
cd "$top"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
