#!/usr/bin/python3
"""A slow line between a telnet client and the door: a TCP relay on 127.0.0.1 that passes
no more than so many bytes a second each way, as a modem does. What it has not passed yet
waits in the sockets behind it (telnetd's and the kernel's buffers), as it waits in front
of a real modem, so the program meets the line's speed only as those buffers fill.

It runs as a process of its own, so that the reader of the caller's screen (pyte, which
can hold a thread for a while on a big frame) never stalls the line.

  python3 slow_line.py PORT BYTES_PER_SECOND      relays to 127.0.0.1:PORT, prints its own port"""

import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# A modem's carrier has no room to save up idle time: 10 ms' worth at most goes at once.
BURST_SECONDS = 0.010


def pass_on(source, sink, rate):
    """Copies `source` to `sink` at `rate` bytes a second until `source` ends."""
    burst = max(1.0, rate * BURST_SECONDS)
    credit, at = 0.0, time.monotonic()
    try:
        while True:
            now = time.monotonic()
            credit = min(burst, credit + (now - at) * rate)
            at = now
            if credit < 1:
                time.sleep((1 - credit) / rate)
                continue
            data = source.recv(int(credit))
            if not data:
                break
            credit -= len(data)
            sink.sendall(data)
    except OSError:
        pass
    for end, how in ((sink, socket.SHUT_WR), (source, socket.SHUT_RD)):
        try:
            end.shutdown(how)
        except OSError:
            pass


def relay(port, rate):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        caller, _ = listener.accept()
        door = socket.create_connection(("127.0.0.1", port))
        for s in (caller, door):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for source, sink in ((door, caller), (caller, door)):
            threading.Thread(target=pass_on, args=(source, sink, rate), daemon=True).start()


class SlowLine:
    """The relay to 127.0.0.1:`port` at `bits` a second (a modem's 56,000 passes 7,000 bytes
    a second), as a context manager; `port` is its own listening port."""

    def __init__(self, port, bits):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), str(port), str(bits / 8)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.port = int(self.process.stdout.readline())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdout.close()


if __name__ == "__main__":
    relay(int(sys.argv[1]), float(sys.argv[2]))
