"""The programs a test needs, and how a test that cannot run says so.

A test whose client is missing is skipped, and ctest shows it as skipped. Under CI
(CI=true) the runner (support.run) fails such a skip instead: the README promises those
clients, and scripts/install-deps.sh installs them. A skip whose reason starts with OPTIONAL
stays a skip there too: a client the release does not offer (mlterm on Debian 13), or
something the machine may refuse whoever runs the tests (mounting a file system)."""

import functools
import os
import shutil
import subprocess
import unittest

OPTIONAL = "optional: "


def under_ci():
    return os.environ.get("CI", "").lower() == "true"


@functools.lru_cache(maxsize=None)
def offered(package):
    """Whether this system's package sources offer `package` (apt has a candidate for it)."""
    try:
        policy = subprocess.run(["apt-cache", "policy", package], capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C"), timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return False
    return any(line.strip().startswith("Candidate:") and "(none)" not in line for line in policy.splitlines())


def missing(programs):
    return [p for p in programs if not shutil.which(p)]


def needs(*programs, package=None):
    """Skips the decorated test or class unless every program is on PATH. `package` names
    the Debian package of an optional client: where the release does not offer it, the skip
    is OPTIONAL."""
    gone = missing(programs)
    reason = "needs %s" % ", ".join(programs)
    if gone and package and not offered(package):
        reason = OPTIONAL + "%s (%s is not offered by this system's package sources)" % (reason, package)
    return unittest.skipIf(gone, reason + (" (missing: %s)" % ", ".join(gone) if gone else ""))


def optional(reason):
    """A skip's reason for what no installation can provide (see OPTIONAL)."""
    return OPTIONAL + reason
