#!/usr/bin/env bash
# Installs what the page needs to build and to be tested, when any is missing: Debian's
# emscripten (with node-acorn, which its optimiser loads), console-data for the VGA font,
# Chromium and python3-websocket to drive it in the page's tests, and a deb-src entry so
# libxmp's source can be fetched.
set -euo pipefail

packages=(emscripten node-acorn console-data chromium dpkg-dev python3 python3-websocket gzip)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
has_src() { grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; }
[ ${#missing[@]} -eq 0 ] && has_src && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "the web page needs these Debian packages: ${missing[*]} and a deb-src entry" >&2
  echo "Install them as root or run this script as root." >&2
  exit 1
fi

# Another apt-get may hold the lock; wait for it rather than fail.
apt_get() {
  local tries=0
  until DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; do
    tries=$((tries + 1))
    [ $tries -ge 3 ] && return 1
    sleep 10
  done
}

if ! has_src; then
  # The same archive the binaries come from, for `apt-get source libxmp`.
  sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    > /etc/apt/sources.list.d/zyphgen-deb-src.sources 2>/dev/null ||
    echo "deb-src http://deb.debian.org/debian bookworm main" > /etc/apt/sources.list.d/zyphgen-deb-src.list
fi
apt_get update -qq
[ ${#missing[@]} -eq 0 ] || apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
