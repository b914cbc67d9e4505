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
# The web page: built with emscripten and run in headless Chromium against this build's
# program. Once, with the debug preset; the sanitizers do not reach into the page.
if [ "$preset" = debug ]; then
  ZYPHGEN="$top/build-$preset/zyphgen" "$top/scripts/web.sh" test
fi
