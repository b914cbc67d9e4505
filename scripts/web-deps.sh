#!/usr/bin/env bash
# Installs what the page needs to build and to be tested, when any is missing: Debian's
# emscripten (with node-acorn, which its optimiser loads), console-data for the VGA font,
# Chromium and python3-websocket to drive it in the page's tests, and dpkg-dev to unpack
# libxmp's source package (scripts/libxmp-source.sh fetches it).
exec "$(dirname "$0")/install-deps.sh" web
