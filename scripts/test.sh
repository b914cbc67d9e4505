#!/usr/bin/env bash
# Builds zyphgen with its tests (warnings as errors) and runs every test: unit, scenario
# and black-box. Pass "sanitize" to run them all under AddressSanitizer and UBSan.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" test
preset="${1:-debug}"
cd "$top"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# The web page, built with emscripten for its tests, which ctest runs in headless Chromium
# against this build's program beside the others. Once, with the debug preset; the
# sanitizers do not reach into the page.
if [ "$preset" = debug ]; then
  "$top/scripts/web.sh" build
fi
ctest --preset "$preset" -j "$(nproc)"

# The README's .deb, made once per test run (not again under the sanitizers), so that a
# packaging tool gone missing shows here: its dependencies must have been read from the
# program's libraries.
if [ "$preset" = debug ]; then
  echo "Building the .deb with cpack"
  if ! log="$(cd "build-$preset" && cpack -G DEB 2>&1)"; then
    echo "$log" >&2
    exit 1
  fi
  deb="$(ls -t "build-$preset"/zyphgen_*.deb | head -n 1)"
  depends="$(dpkg-deb --field "$deb" Depends)"
  case "$depends" in
    *libxmp*) echo "$deb: Depends: $depends" ;;
    *) echo "$deb has no library dependencies (Depends: '$depends')" >&2; exit 1 ;;
  esac
fi
