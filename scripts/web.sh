#!/usr/bin/env bash
# zyphgen in a web page. Installs what the page needs (scripts/web-deps.sh), builds libxmp
# for the page from Debian's source package, builds the page into build-web/site/ and serves
# it on http://127.0.0.1:8437/ (PORT overrides) with the Content-Security-Policy a careful
# host would send, through the page's tests' own server (tests/support/site.py); build-web/zyphgen.html is the page in one file, to keep and open from
# disk. `scripts/web.sh build` only builds;
# `scripts/web.sh test` builds and runs the page's tests in headless Chromium, against the
# native program at $ZYPHGEN (build-debug/zyphgen unless set).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$top/build-web"
"$top/scripts/web-deps.sh"

# Debian's emscripten loads acorn through node's module path, which a node other than
# Debian's own does not search.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# libxmp, compiled for the page once and kept under build-web/xmp. Its code is fetched from
# Debian and never copied into the repository. The page plays 4-channel MOD modules only, so
# the player is built with the ProTracker loaders alone (and Startrekker's, for FLT4): the
# other eighty formats would weigh more than the rest of the page. It is built, too, without
# what the program never asks of it and the page would load anyway: the mixers other than
# linear interpolation (the default, which the program keeps; spline asked for mixes
# linearly), the resonant filters (only Impulse Tracker's modules turn them on) and the
# Amiga 500 simulation (a flag the program never sets): 24 KB of tables and 10 KB of code.
xmp="$out/xmp"
stamp="$xmp/built-for-mod-linear"
if [ ! -f "$stamp" ]; then
  rm -rf "$out/xmp-src" "$xmp"
  mkdir -p "$out/xmp-src"
  "$top/scripts/libxmp-source.sh" "$out/xmp-src"
  src="$(find "$out/xmp-src" -maxdepth 1 -mindepth 1 -type d -name 'libxmp-*' | head -n1)"
  python3 - "$src/src" <<'PATCH'
import os, re, sys
folder = sys.argv[1]

def patch(name, what, *forms):
    """`forms`: (pattern, replacement) for each libxmp release's text (Debian 12 has 4.5,
    Debian 13 4.6); the first that matches once is taken."""
    path = os.path.join(folder, name)
    text = open(path).read()
    for pattern, replacement in forms:
        patched, count = re.subn(pattern, replacement, text, flags=re.S)
        if count == 1:
            open(path, "w").write(patched)
            return
    sys.exit("libxmp's %s is not where it was: %s" % (what, path))

patch("format.c", "format table", (r"(format_loaders\[NUM_FORMATS \+ 2\] = \{).*?(\n\};)",
      r"\1\n\t&libxmp_loader_mod,\n\t&libxmp_loader_flt,\n\tNULL\2"))
# The linear mixers alone: the filtered slots take the plain ones (a voice is marked filtered
# only under the filter quirk, which no MOD loader sets), spline takes linear.
patch("mixer.c", "linear mixer table",
      (r"(static MIX_FP linear_mixers\[\] = \{.*?)_filter,(.*?)_filter,(.*?)_filter,(.*?)_filter(\n)",
       r"\1,\2,\3,\4\5"),
      (r"LIST_MIX_FUNCTIONS\(linear_filter\)", "LIST_MIX_FUNCTIONS(linear)"))
patch("mixer.c", "spline mixer table", (r"static (const )?MIX_FP spline_mixers\[\] = \{.*?\n\};\n", ""))
patch("mixer.c", "spline mixer choice", (r"mixerset = spline_mixers;", "mixerset = linear_mixers;"))
patch("common.h", "Amiga 500 switch", (r"\n#define LIBXMP_PAULA_SIMULATOR\n", "\n"))
PATCH
  (cd "$src" &&
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
      --disable-depackers --disable-prowizard --prefix="$xmp" CFLAGS="-Os" >/dev/null &&
    emmake make -j"$(nproc)" >/dev/null &&
    emmake make install >/dev/null)
  touch "$stamp"
fi

# The page's build is the web preset's (CMakePresets.json: emscripten's toolchain, the build's
# own tools under node without fetch, libxmp from above). Warnings are errors when the test
# run asks for it (ZYPH_WERROR=ON), not for someone who only wants the page.
cmake --preset web -DZYPH_WERROR="${ZYPH_WERROR:-OFF}" >/dev/null
cmake --build --preset web
echo "the page is in $out/site/"

case "${1:-}" in
  build) exit 0 ;;
  test)
    export ZYPHGEN="${ZYPHGEN:-$top/build-debug/zyphgen}"
    # axe-core, which the accessibility test runs in the page, from npm into build-web/;
    # without it (no npm, no network) that test says it is skipped.
    if [ ! -f "$out/node_modules/axe-core/axe.min.js" ] && command -v npm >/dev/null; then
      npm install --prefix "$out" --no-save --no-audit --no-fund --loglevel=error axe-core@4 >/dev/null ||
        echo "axe-core could not be installed; the accessibility test is skipped" >&2
    fi
    cd "$top/tests/web"
    # Debian's Python, which has the websocket and pyte packages the tests import; through
    # the suite's runner, as ctest runs them.
    PYTHONPATH="$top/tests" exec /usr/bin/python3 -m support.run test_page test_visitors ;;
esac
port="${PORT:-8437}"
echo "serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
# The tests' own server: the same Content-Security-Policy and WebAssembly's type.
PYTHONPATH="$top/tests" exec python3 -m support.site "$port" "$out/site"
