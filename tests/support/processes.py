"""Ending the processes a test started."""

import subprocess


def stop(process, timeout=10, asked=False):
    """Ends `process`: a terminate (unless it was already asked to end some other way), up to
    `timeout` seconds for it to go, then a kill."""
    if not asked:
        process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
