"""What the Python tests share: the program in a pseudo-terminal read back through pyte
(harness), the VGA's colours and glyphs to hold pictures against (vga), an X server of the
test's own (xserver), headless Chromium and the page's server (browser, site), the ways
through the program a test takes to get where it tests (flows), the clients a test needs
(clients), and the runner of each ctest entry (run).

tests/ is on PYTHONPATH wherever the tests run (ctest's entries, scripts/web.sh), so a test
imports `support.harness` and its neighbours in its own folder with no path edits."""
