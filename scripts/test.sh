#!/usr/bin/env bash
# Builds zyphgen with its tests (warnings as errors) and runs every test: unit, scenario
# and black-box, then the .deb and the web page. The argument is a preset of
# CMakePresets.json: debug (the default), release, "sanitize" (AddressSanitizer and UBSan)
# or clang. The first run installs the test packages (scripts/install-deps.sh).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-debug}"
case "$preset" in
  clang) "$top/scripts/install-deps.sh" clang ;;
  *) "$top/scripts/install-deps.sh" test ;;
esac
cd "$top"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# The web page, built with emscripten for its tests, which ctest runs in headless Chromium
# against this build's program beside the others. Once, with the debug preset; the
# sanitizers do not reach into the page.
if [ "$preset" = debug ]; then
  ZYPH_WERROR=ON "$top/scripts/web.sh" build
fi
# Most black-box tests spend their time waiting on the program's fades, a terminal's or a
# browser's replies, not on a core: four entries a core, at least 8 and at most 64 side by
# side. (Sixteen on 2 cores was quicker until the browsers, Orca, weston and the terminals
# drawn with software GL came: then terminals missed their windows' deadlines.)
jobs=$(($(nproc) * 4))
[ "$jobs" -ge 8 ] || jobs=8
[ "$jobs" -le 64 ] || jobs=64
# The tests that hold the program to a time on a line or at start-up (the slow lines, the
# probe's first screen) run after the rest, few at a time: among sixteen others on two cores
# they measured the machine's load, not the program.
timed='^blackbox\.test_(lines|probe)\.'
ctest --preset "$preset" -j "$jobs" -E "$timed"
ctest --preset "$preset" -j 4 -R "$timed"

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
  # What an installed copy needs beyond the program: music to play, and its licence.
  contents="$(dpkg-deb --contents "$deb")"
  for file in ./usr/share/zyphgen/demo.mod ./usr/share/doc/zyphgen/copyright; do
    if ! grep -q " $file\$" <<<"$contents"; then
      echo "$deb lacks $file" >&2
      exit 1
    fi
  done
fi
