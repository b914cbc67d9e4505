#!/usr/bin/env bash
# Installs the Debian packages zyphgen needs, when any is missing:
#   install-deps.sh run     what building and running it need (scripts/run.sh)
#   install-deps.sh         that and what the tests need too (scripts/test.sh)
# Safe to run again; does nothing when all are there. Waits while another package manager
# holds the lock instead of failing.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config          # the build
  libxmp-dev libsdl2-dev                    # the module player and the audio output
)
test_packages=(
  googletest libgtest-dev libgmock-dev      # unit and scenario tests
  python3 python3-pyte tmux                 # black-box tests in a real pseudo-terminal
  ansilove                                  # rendering the screens to PNG for review
  console-data                              # the VGA font the pixel picture is drawn with
  screen                                    # the black-box run inside GNU screen
  dpkg-dev groff-base                       # the .deb's dependencies; the man page check
  file                                      # CPack's dpkg-shlibdeps step finds the ELF files with it
  inetutils-telnetd inetutils-inetd inetutils-telnet openssh-server openssh-client socat  # the door tests
  xvfb openbox xdotool x11-apps desktop-file-utils  # the window tests (X server, window manager, typing, xwd), the menu entry check
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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

# apt-get, waiting up to ten minutes while another apt-get or dpkg holds its lock: dpkg's
# lock through apt's own timeout, the package lists' lock (which that timeout does not
# cover) by trying again.
apt_get() {
  local log waited=0
  log="$(mktemp)"
  until apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; do
    if [ "$waited" -ge 600 ] || ! grep -qiE 'could not get lock|unable to (acquire|lock)' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "install-deps.sh: another package manager is busy; waiting for it" >&2
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}

echo "install-deps.sh: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
