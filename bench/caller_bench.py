#!/usr/bin/python3
"""What a caller sees of the shell's fades: from the key that starts a screen change to the
last byte the caller's terminal read for it, on a pseudo-terminal and through telnetd as
docs/door.md sets it up (socat -> telnetd -h -E door), at full speed, at 1 Mbit/s and at
56 kbit/s: on the pseudo-terminal the caller reads no faster than that (its credit for idle
time capped at 10 ms, so it never bursts); through telnetd the rate is on the line, a relay
between telnet and socat passing no more than that each way (tests/support/slow_line.py). The caller is the black-box tests' terminal answering as xterm does,
once with its palette query answered (fades as palette steps) and once without (truecolour
repaints). Each figure is over the sum of the change's waits (the intro's fade-out and the
menu's fade-in, 2 x 64 x 3 ms; the menu's fade-out and the information page's fade-in,
64 x 5 + 64 x 3 ms), the median of --rounds runs.

  bench/caller_bench.py [--zyphgen PATH] [--rounds N]

It prints figures; it asserts nothing."""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the tests' support package
sys.path.insert(0, os.path.join(HERE, "..", "tests", "blackbox"))  # the door tests' door script

from support import harness  # noqa: E402
from support.harness import Session  # noqa: E402
from support.slow_line import SlowLine  # noqa: E402

TELNET, TELNETD, SOCAT = "/usr/bin/telnet", "/usr/sbin/telnetd", "/usr/bin/socat"
CHANGES = [("intro to menu", b" ", 2 * 64 * 0.003), ("menu to information", b"4", 64 * 0.005 + 64 * 0.003)]
RATES = [("full speed", None), ("1 Mbit/s", 1_000_000), ("56 kbit/s", 56_000)]


def key_to_last_byte(s, key):
    s.settle(quiet=0.5, timeout=60)
    start = time.monotonic()
    os.write(s.master, key)
    last, before = start, len(s.raw)
    while time.monotonic() - last < 1.0:
        n = len(s.raw)
        s.pump(0.002)
        if len(s.raw) != n:
            last = time.monotonic()
    return last - start, len(s.raw) - before


def one_run(argv, rate, palette):
    """Both screen changes in one run: seconds and bytes of each."""
    figures = []
    with Session(argv=argv, rate=rate, identity="xterm", palette=palette) as s:
        s.wait_text(26, 5, "want some muzic :", timeout=20)
        s.send("n")
        s.wait_text(56, 13, "zyph", timeout=20)
        figures.append(key_to_last_byte(s, CHANGES[0][1]))
        figures.append(key_to_last_byte(s, CHANGES[1][1]))
        s.send(" ")
        s.wait_text(16, 14, "[ 1 ]  member application", timeout=20)
        s.send("x")
        s.wait_exit(timeout=30)
    return figures


class TelnetDoor:
    """socat listening on a free port of 127.0.0.1, running telnetd with the door script of
    docs/door.md for each caller."""

    def __enter__(self):
        import test_doors
        self.folder = tempfile.mkdtemp(prefix="zyphgen-bench-")
        callers = os.path.join(self.folder, "callers")
        os.mkdir(callers)
        door = os.path.join(self.folder, "door")
        with open(door, "w") as f:
            f.write(test_doors.door_script(callers))
        os.chmod(door, 0o755)
        self.port = test_doors.free_port()
        self.server = subprocess.Popen(
            [SOCAT, "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
             "EXEC:'%s -h -E %s',nofork" % (TELNETD, door)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        time.sleep(0.3)
        return [TELNET, "-8", "-E", "127.0.0.1", str(self.port)]

    def __exit__(self, *exc):
        os.killpg(self.server.pid, signal.SIGTERM)
        self.server.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zyphgen", default=harness.ZYPHGEN)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    harness.ZYPHGEN = os.path.abspath(args.zyphgen)
    os.environ["ZYPHGEN"] = harness.ZYPHGEN
    paths = [("pseudo-terminal", None)]
    if all(os.access(p, os.X_OK) for p in (TELNET, TELNETD, SOCAT)):
        paths.append(("telnetd", TelnetDoor))
    print("  %-16s %-11s %-10s %-20s %9s %7s %8s" % ("path", "line", "fades", "change", "ms", "ratio", "bytes"))
    for path, door in paths:
        for palette in (True, False):
            for line, rate in RATES:
                runs = []
                for _ in range(args.rounds):
                    if door:
                        # Through telnetd the line's rate is on the line, between telnet and
                        # the door, so the bytes wait in telnetd's buffers as before a modem.
                        with door() as argv:
                            if rate:
                                with SlowLine(int(argv[-1]), rate) as line:
                                    runs.append(one_run(argv[:-1] + [str(line.port)], None, palette))
                            else:
                                runs.append(one_run(argv, None, palette))
                    else:
                        runs.append(one_run([harness.ZYPHGEN], rate, palette))
                for i, (change, _, waits) in enumerate(CHANGES):
                    seconds = statistics.median(r[i][0] for r in runs)
                    size = statistics.median(r[i][1] for r in runs)
                    print("  %-16s %-11s %-10s %-20s %9.1f %7.2f %8d" % (
                        path, line, "palette" if palette else "truecolour", change, seconds * 1000,
                        seconds / waits, size))


if __name__ == "__main__":
    main()
