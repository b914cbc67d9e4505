#!/usr/bin/env bash
# Installs the Debian packages zyphgen needs, when any is missing:
#   install-deps.sh run     what building and running it need (scripts/run.sh), including
#                           the plain `cmake -S . -B build && cmake --build build`
#   install-deps.sh         that and what the tests need too (scripts/test.sh)
#   install-deps.sh clang   that and clang with libFuzzer (the clang build, fuzz/run-fuzzers)
#   install-deps.sh web     what the web page's build and its tests need (scripts/web.sh)
# Safe to run again; does nothing when all are there. Waits while another package manager
# holds the lock instead of failing. Daemons that come with the test packages (an SSH server,
# inetd) are neither started nor enabled: the tests run throwaway ones of their own.
set -euo pipefail

# Each package with a file (or a pattern) the build or the tests use from it: a package can be marked
# installed while that file is gone (removed by hand, a half-done upgrade), and then it is
# installed again.
run_packages=(
  cmake:/usr/bin/cmake ninja-build:/usr/bin/ninja make:/usr/bin/make   # the build
  g++:/usr/bin/g++ pkg-config:/usr/bin/pkg-config python3:/usr/bin/python3
  libxmp-dev:/usr/include/xmp.h                                        # the module player
  libsdl2-dev:/usr/include/SDL2/SDL.h                                  # audio output, the window
  console-data:/usr/share/consolefonts/default8x16.psf.gz              # the VGA font
)
test_packages=(
  # unit and scenario tests (the plain build turns them on when GoogleTest is there)
  googletest:/usr/src/googletest libgtest-dev:/usr/include/gtest/gtest.h
  libgmock-dev:/usr/include/gmock/gmock.h
  # black-box tests in a real pseudo-terminal
  python3-pyte:/usr/lib/python3/dist-packages/pyte tmux:/usr/bin/tmux screen:/usr/bin/screen
  ansilove:/usr/bin/ansilove                       # rendering the screens to PNG for review
  # the .deb's dependencies (CPack's dpkg-shlibdeps step finds the ELF files with file); the
  # man page check
  dpkg-dev:/usr/bin/dpkg-shlibdeps file:/usr/bin/file groff-base:/usr/bin/groff
  # the door tests
  inetutils-telnetd:/usr/sbin/telnetd inetutils-inetd:/usr/sbin/inetutils-inetd
  inetutils-telnet:/usr/bin/telnet openssh-server:/usr/sbin/sshd openssh-client:/usr/bin/ssh
  socat:/usr/bin/socat
  # the window tests: X server, window manager, typing, xwd, the menu entry check
  xvfb:/usr/bin/Xvfb openbox:/usr/bin/openbox xdotool:/usr/bin/xdotool x11-apps:/usr/bin/xwd
  desktop-file-utils:/usr/bin/desktop-file-validate weston:/usr/bin/weston xwayland:/usr/bin/Xwayland
  # the black-box tests in real terminals (with Xvfb and xdotool above); Debian 13 has no
  # mlterm, so it is taken where the release offers it ('?') and its test skips elsewhere
  xterm:/usr/bin/xterm mlterm?:/usr/bin/mlterm
  rxvt-unicode:/usr/bin/urxvt stterm:/usr/bin/stterm zutty:/usr/bin/zutty alacritty:/usr/bin/alacritty
  xfce4-terminal:/usr/bin/xfce4-terminal pterm:/usr/bin/pterm dbus-daemon:/usr/bin/dbus-run-session
  # the window's D-Bus test watches the program's system calls; the Wayland tests see the
  # program's connection to the compositor with ss (a minimal Debian has no iproute2)
  strace:/usr/bin/strace iproute2:/usr/bin/ss
  systemd:/usr/bin/systemd-socket-activate     # the door's units: systemd-analyze, socket activation
)

clang_packages=(
  clang:/usr/bin/clang++
  libclang-rt-dev:'/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
)

web_packages=(
  emscripten:/usr/bin/emcc
  node-acorn:/usr/share/nodejs/acorn          # emscripten's optimiser loads it
  terser:/usr/bin/terser                      # minifies the runtime and the page's script
  console-data:/usr/share/consolefonts/default8x16.psf.gz
  dpkg-dev:/usr/bin/dpkg-source               # unpacking libxmp's source package
  gzip:/usr/bin/gzip python3:/usr/bin/python3
  chromium:/usr/bin/chromium python3-websocket:/usr/lib/python3/dist-packages/websocket  # the page's tests
  firefox-esr:/usr/bin/firefox-esr webkit2gtk-driver:/usr/bin/WebKitWebDriver orca:/usr/bin/orca speech-dispatcher-espeak-ng:/usr/lib/speech-dispatcher-modules/sd_espeak-ng at-spi2-core:/usr/libexec/at-spi-bus-launcher dbus-daemon:/usr/bin/dbus-daemon dbus-bin:/usr/bin/dbus-send xvfb:/usr/bin/Xvfb openbox:/usr/bin/openbox xdotool:/usr/bin/xdotool  # the page in Firefox, WebKit and Orca
)

case "${1:-test}" in
  run) entries=("${run_packages[@]}") ;;
  test) entries=("${run_packages[@]}" "${test_packages[@]}") ;;
  clang) entries=("${run_packages[@]}" "${test_packages[@]}" "${clang_packages[@]}") ;;
  web) entries=("${web_packages[@]}") ;;
  *) echo "usage: $0 [run|test|clang|web]" >&2; exit 2 ;;
esac

installed() {
  local status
  status="$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" || return 1
  [[ "$status" == *"install ok installed"* ]]
}

# The policy is read whole before it is searched: grep -q stops at the first match, and under
# pipefail apt-cache, killed by the closed pipe, would make every package read as not offered.
offered() {
  local policy
  policy="$(LC_ALL=C apt-cache policy "$1" 2>/dev/null)" || return 1
  grep -q 'Candidate: [^(]' <<<"$policy"
}

missing=() broken=()
for entry in "${entries[@]}"; do
  package=${entry%%:*} file=${entry#*:}
  optional=false
  case "$package" in *\?) package=${package%\?} optional=true ;; esac
  if ! installed "$package"; then
    if $optional && ! offered "$package"; then
      echo "install-deps.sh: $package is not offered by this system's package sources; the tests that need it are skipped" >&2
      continue
    fi
    missing+=("$package")
  elif ! compgen -G "$file" >/dev/null; then
    broken+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ ${#broken[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  # Only the packages need root: the build and the run stay the user's, in the user's
  # checkout, so the commands named here install and nothing else.
  self="$(cd "$(dirname "$0")" && pwd)/install-deps.sh"
  [ "$self" -ef "$PWD/scripts/install-deps.sh" ] && self=scripts/install-deps.sh
  case "${1:-test}" in
    run) next="bash scripts/run.sh" ;; web) next="bash scripts/web.sh" ;;
    clang) next="bash scripts/test.sh clang" ;; *) next="bash scripts/test.sh" ;;
  esac
  echo "zyphgen needs these Debian packages: ${missing[*]} ${broken[*]}" >&2
  echo "Install them as root (nothing is built as root), with sudo or in a root shell:" >&2
  echo "  sudo bash $self ${1:-test}" >&2
  echo "or with apt-get alone:" >&2
  [ ${#missing[@]} -eq 0 ] || echo "  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  [ ${#broken[@]} -eq 0 ] || echo "  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends --reinstall ${broken[*]}" >&2
  echo "then, as yourself again: $next" >&2
  exit 1
fi

. "$(dirname "$0")/apt-wait.sh"

# No package starts a service while we install: a policy-rc.d that refuses every start, as
# Debian's chroot and image builders use (invoke-rc.d and deb-systemd-invoke both ask it).
# One that is already there is the machine's own and stays as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# zyphgen install-deps.sh: no service starts while it installs\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  trap 'rm -f "$policy"' EXIT
fi

# Services of packages this run installs stay disabled too, so that no SSH server or inetd
# appears at the next boot; a service that was there before is left as it was.
disable_new_services() {
  local package unit
  for package in "$@"; do
    while read -r unit; do
      case "$unit" in
        */systemd/system/*.service | */systemd/system/*.socket)
          unit=${unit##*/}
          case "$unit" in *@.*) continue ;; esac
          if command -v systemctl >/dev/null; then
            systemctl disable --quiet "$unit" 2>/dev/null || true
          fi ;;
        /etc/init.d/*)
          update-rc.d "${unit##*/}" disable >/dev/null 2>&1 || true ;;
      esac
    done < <(dpkg-query -L "$package" 2>/dev/null)
  done
}

installed_now() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
before="$(mktemp)"
installed_now >"$before"

echo "install-deps.sh: installing ${missing[*]} ${broken[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
[ ${#missing[@]} -eq 0 ] || apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[ ${#broken[@]} -eq 0 ] || apt_get install -y -qq --no-install-recommends --reinstall "${broken[@]}" >/dev/null

mapfile -t new < <(installed_now | comm -13 "$before" -)
rm -f "$before"
disable_new_services "${new[@]}"

# Fontconfig's cache built now rather than by the first program that reads fonts (Openbox in
# the window tests), which would otherwise take seconds over it.
if command -v fc-cache >/dev/null; then
  fc-cache
fi
