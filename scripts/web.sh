#!/usr/bin/env bash
# zyphgen in a web page. Installs what the page needs (scripts/web-deps.sh), builds libxmp
# for the page from Debian's source package, builds the page into build-web/site/ and serves
# it on http://127.0.0.1:8437/ (PORT overrides). `scripts/web.sh build` only builds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$top/build-web"
"$top/scripts/web-deps.sh"

# Debian's emscripten loads acorn through node's module path, which a node other than
# Debian's own does not search.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# libxmp, compiled for the page once and kept under build-web/xmp. Only its code, never a
# copy of it, lives anywhere but here.
xmp="$out/xmp"
if [ ! -f "$xmp/lib/libxmp.a" ]; then
  rm -rf "$out/xmp-src"
  mkdir -p "$out/xmp-src"
  (cd "$out/xmp-src" && apt-get source -qq libxmp >/dev/null 2>&1 || apt-get source libxmp)
  src="$(find "$out/xmp-src" -maxdepth 1 -mindepth 1 -type d -name 'libxmp-*' | head -n1)"
  (cd "$src" &&
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
      --prefix="$xmp" CFLAGS="-O2" >/dev/null &&
    emmake make -j"$(nproc)" >/dev/null &&
    emmake make install >/dev/null)
fi

# The build's own tools run under node. The toolchain's default adds a flag today's node
# refuses, and a node with fetch makes the 3.1.6 loader fetch the .wasm as a URL, which
# fails for a path: without fetch it reads the file.
emcmake cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZYPH_WEB_XMP="$xmp" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build "$out"
echo "the page is in $out/site/"

[ "${1:-}" = build ] && exit 0
port="${PORT:-8437}"
echo "serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
cd "$out/site"
exec python3 -m http.server --bind 127.0.0.1 "$port"
