#!/usr/bin/env bash
# Builds zyphgen and runs it in run/, a folder of its own beside the sources (git ignores
# it), where the answer files land and the demo module waits under the module's name.
# It installs only what building and running need; the test tools come with scripts/test.sh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" run
# Root installs the packages but builds nothing in another user's checkout: build/ and run/
# would be root's, and that user's next run could not write them.
owner="$(stat -c %U "$top")"
if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
  echo "The packages zyphgen needs are installed. Build and run it as $owner, not as root:" >&2
  echo "  bash scripts/run.sh" >&2
  exit 0
fi
for folder in "$top/build" "$top/run"; do
  if [ -e "$folder" ] && ! [ -w "$folder" ]; then
    echo "$folder belongs to $(stat -c %U "$folder") (an earlier run as root?), so this run cannot write it;" >&2
    echo "remove it as its owner (sudo rm -r $folder) and run this again" >&2
    exit 1
  fi
done
echo "Building zyphgen in build/ (the first build takes a while) ..." >&2
# A build/ made before (by the plain cmake commands, say) keeps its generator.
generator=(-G Ninja)
[ -f "$top/build/CMakeCache.txt" ] && generator=()
# Quiet when it works; when it does not, what CMake and the compiler said is shown (the
# compiler's errors come on standard output, which would otherwise be thrown away).
quiet() {
  local log
  if ! log="$("$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    echo "run.sh: the build failed (above: what it said); build/ is kept as it is" >&2
    exit 1
  fi
}
quiet cmake -S "$top" -B "$top/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZYPH_TESTS=OFF
quiet cmake --build "$top/build" --target zyphgen make_demo_module
mkdir -p "$top/run"
# The module file's name is the three CP437 bytes FFh 2Eh FFh.
module="$top/run/"$'\xff.\xff'
if [ -x "$top/build/tools/demo-module/make_demo_module" ] && [ ! -e "$module" ]; then
  "$top/build/tools/demo-module/make_demo_module" "$module"
fi
cd "$top/run"
exec "$top/build/zyphgen"
