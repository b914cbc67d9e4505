"""Runs the tests of one ctest entry: python3 -m support.run NAME... in the tests' folder.

Each run gets a folder of its own in the system's temporary folder, removed at the end, and
HOME, TMPDIR and the XDG folders point into it: what the tests and the clients they start
(Chromium's profile and crash reports, Openbox's cache, PulseAudio's runtime folder) leave,
they leave there, and none of it outlives the run.

The exit code tells ctest what happened: 0 passed, 1 failed, SKIPPED (the entries'
SKIP_RETURN_CODE) when every test of the entry was skipped, so ctest counts it as not run.
Under CI (CI=true) a skip the README's promises do not excuse fails (support.clients)."""

import os
import resource
import shutil
import sys
import tempfile
import time
import unittest

from support import clients

SKIPPED = 77


def own_folders():
    """Makes the run's folder and points the environment into it; returns the folder."""
    top = tempfile.mkdtemp(prefix="zyphgen-run-")
    places = {"HOME": "home", "TMPDIR": "tmp", "XDG_CONFIG_HOME": "home/.config", "XDG_CACHE_HOME": "home/.cache",
              "XDG_DATA_HOME": "home/.local/share", "XDG_STATE_HOME": "home/.local/state",
              "XDG_RUNTIME_DIR": "runtime"}
    for name, place in places.items():
        path = os.path.join(top, place)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.environ[name] = path
    # The run's temporary folder is open as /tmp is: a test may run a program as another
    # account (the door's), which must reach the folders the test made for it there.
    os.chmod(top, 0o755)
    os.chmod(os.environ["TMPDIR"], 0o1777)
    tempfile.tempdir = None  # taken again from TMPDIR
    return top


def cpu_seconds():
    """The processor time of this run and of every process it started and waited for."""
    return sum(r.ru_utime + r.ru_stime for r in (resource.getrusage(resource.RUSAGE_SELF),
                                                 resource.getrusage(resource.RUSAGE_CHILDREN)))


def main(names):
    top = own_folders()
    started = time.monotonic()
    try:
        suite = unittest.defaultTestLoader.loadTestsFromNames(names)
        result = unittest.TextTestRunner(stream=sys.stderr, verbosity=2).run(suite)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    # What the entry waited and what it computed, for whoever orders the suite's entries.
    print("support.run: %.1f s, %.1f s of processor time" % (time.monotonic() - started, cpu_seconds()),
          file=sys.stderr)
    if not result.wasSuccessful():
        return 1
    if clients.under_ci():
        owed = [(test, reason) for test, reason in result.skipped if not reason.startswith(clients.OPTIONAL)]
        if owed:
            for test, reason in owed:
                print("under CI this test must run: %s: %s" % (test, reason), file=sys.stderr)
            return 1
    # A class or module that skips as a whole counts no test run, but one skip.
    if result.skipped and len(result.skipped) >= result.testsRun:
        print("skipped: every test of this entry", file=sys.stderr)
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
