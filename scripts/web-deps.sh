#!/usr/bin/env bash
# Installs what the page needs to build and to be tested, when any is missing: Debian's
# emscripten (with node-acorn, which its optimiser loads), console-data for the VGA font,
# Chromium and python3-websocket to drive it in the page's tests, and dpkg-dev to unpack
# libxmp's source package (scripts/libxmp-source.sh fetches it).
set -euo pipefail

packages=(emscripten node-acorn console-data chromium dpkg-dev python3 python3-websocket gzip)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "the web page needs these Debian packages: ${missing[*]}" >&2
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

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
