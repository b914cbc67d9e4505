#!/usr/bin/env bash
# Installs the Debian packages zyphgen needs to build, run and test, when any is missing.
# Safe to run again; does nothing when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config          # the build
  libxmp-dev libsdl2-dev                    # the module player and the audio output
  googletest libgtest-dev libgmock-dev      # unit and scenario tests
  python3 python3-pyte tmux                 # black-box tests in a real pseudo-terminal
  ansilove                                  # rendering the screens to PNG for review
  console-data                              # the VGA font the pixel picture is drawn with
  screen                                    # the black-box run inside GNU screen
  dpkg-dev groff-base                       # the .deb's dependencies; the man page check
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "zyphgen needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}) or run this script as root." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
