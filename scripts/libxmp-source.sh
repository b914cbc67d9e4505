#!/usr/bin/env bash
# Fetches Debian's source package of libxmp into FOLDER (as FOLDER/libxmp-VERSION/), for the
# page's player and the fuzzers' instrumented one: the version this machine has installed
# where the archive still has it, else the newest the archive offers, saying so.
#   scripts/libxmp-source.sh FOLDER
# Everything it says goes to stderr. Needs root once, when the machine has no deb-src entry:
# it then adds zyphgen-deb-src.{sources,list}, made from the machine's own Debian entries.
set -euo pipefail
folder=$1
ours=/etc/apt/sources.list.d/zyphgen-deb-src
. "$(dirname "$0")/apt-wait.sh"

# deb-src twins of the machine's own Debian entries, in the format each came in: deb822
# stanzas from debian.sources (Types changed, every other field kept, disabled ones left out)
# and one-line entries from sources.list (options such as signed-by kept).
own_deb822() {
  [ -f /etc/apt/sources.list.d/debian.sources ] || return 0
  awk 'function flush() { if (deb && !off) { printf "%s", stanza; print "" } stanza = ""; deb = off = 0 }
       /^[ \t]*$/ { flush(); next }
       /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1; stanza = stanza "Types: deb-src\n"; next }
       /^Enabled:[ \t]*no/ { off = 1 }
       { stanza = stanza $0 "\n" }
       END { flush() }' /etc/apt/sources.list.d/debian.sources
}
own_one_line() {
  [ -f /etc/apt/sources.list ] || return 0
  sed -n '/cdrom:/d; s/^[ \t]*deb[ \t]\+/deb-src /p' /etc/apt/sources.list
}
has_src() {
  grep -rqsE '^[ \t]*(Types:.*deb-src|deb-src[ \t])' /etc/apt/sources.list /etc/apt/sources.list.d/
}

# Writes FILE from standard input, or removes it when there is nothing to write; says whether
# it changed.
put() {
  local text
  text=$(cat)
  if [ -z "$text" ]; then
    [ -e "$1" ] || return 1
    rm -f "$1"
    return 0
  fi
  [ "$(cat "$1" 2>/dev/null)" = "$text" ] && return 1
  printf '%s\n' "$text" >"$1"
}

# Our own entries are made again when the machine's change (an upgrade to the next release
# rewrites its deb lines), so they never point at another release's sources.
if [ -e "$ours.sources" ] || [ -e "$ours.list" ] || ! has_src; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "libxmp's source needs a deb-src entry: run this once as root ($0)" >&2
    exit 1
  fi
  changed=0
  own_deb822 | put "$ours.sources" && changed=1
  own_one_line | put "$ours.list" && changed=1
  if ! has_src; then
    echo "no Debian archive in /etc/apt/sources.list or debian.sources to take a deb-src entry from;" >&2
    echo "add one for libxmp's source by hand" >&2
    exit 1
  fi
  [ $changed -eq 0 ] || apt_get update -qq >&2
fi

# The archives the machine installs from, for the fallback below (the security archive has
# no libxmp).
own_uris() {
  { own_deb822 | sed -n 's/^URIs:[ \t]*//p' | tr ' \t' '\n\n'
    own_one_line | sed 's/^deb-src[ \t]\+\(\[[^]]*\][ \t]\+\)\?//; s/[ \t].*//'
  } | grep -v -e '^$' -e security | awk '!seen[$0]++'
}

mkdir -p "$folder"
cd "$folder"
installed=$(dpkg-query -W -f='${source:Version}' libxmp-dev 2>/dev/null || true)
tried=() log=""

# Fetches the installed version, else the newest other one the given archive lists (apt's
# options say which); ends the script once one is unpacked.
fetch() {
  local from=$1 version
  shift
  local offered=()
  mapfile -t offered < <(apt-cache "$@" showsrc libxmp 2>/dev/null | sed -n 's/^Version: //p' | sort -urV)
  for version in ${installed:+"$installed"} "${offered[@]}"; do
    case " ${tried[*]} " in *" $version "*) continue ;; esac
    tried+=("$version")
    if log+=$(apt_get "$@" source -qq "libxmp=$version" 2>&1)$'\n'; then
      if [ "$version" != "$installed" ]; then
        echo "libxmp-source.sh: the source of libxmp ${installed:-(not installed)} cannot be had here; took $version$from instead" >&2
      fi
      exit 0
    fi
    rm -rf libxmp-*/ libxmp_*
  done
}

fetch ""
# Then the other Debian releases on the same archives, through a private apt state of its
# own, so that the machine's apt never lists another release's sources.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
mkdir -p "$private/lists/partial" "$private/cache/archives/partial" "$private/parts"
options=(-o Dir::Etc::SourceList="$private/sources.list" -o Dir::Etc::SourceParts="$private/parts"
         -o Dir::State::Lists="$private/lists" -o Dir::Cache="$private/cache")
while read -r uri; do
  for suite in stable oldstable testing unstable; do
    echo "deb-src $uri $suite main" >"$private/sources.list"
    rm -rf "$private/lists"/*_*
    apt_get "${options[@]}" update -qq >/dev/null 2>&1 || continue
    fetch " (from $uri $suite)" "${options[@]}"
  done
done < <(own_uris)
echo "$log" >&2
echo "libxmp-source.sh: no source of libxmp could be fetched (versions tried: ${tried[*]})" >&2
exit 1
