"""A desktop for the tests: an X server of its own (Xvfb), zyphgen started on it as a
desktop's menu starts programs (standard input /dev/null, no terminal), and what a person
does there: look at the window, type with xdotool, close it."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from support import harness, vga, xwindow, xserver

HERE = os.path.dirname(os.path.abspath(__file__))

ZYPHGEN = os.path.abspath(harness.ZYPHGEN)
WIDTH, HEIGHT = 720, 400


def XServer(size="1024x768"):
    """An X server of its own with a window manager, as a desktop has, and a key for the
    one letter outside ASCII the tests type (ü), as a German keyboard has."""
    return xserver.XServer(size, window_manager=True, keys=["udiaeresis"])


class WindowRun:
    """zyphgen started from the desktop, in `home`: no terminal anywhere."""

    def __init__(self, server, home, env=None, argv=None):
        self.display = server.display
        full_env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": self.display, "SDL_AUDIODRIVER": "dummy",
                    "LSAN_OPTIONS": "suppressions=" + os.path.join(HERE, "desktop-libraries.supp")}
        # A sanitizer build's settings reach the program; they change nothing otherwise.
        full_env.update({name: value for name, value in os.environ.items() if name in ("ASAN_OPTIONS", "UBSAN_OPTIONS")})
        full_env.update(env or {})
        self.proc = subprocess.Popen(argv or [ZYPHGEN], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd="/", env=full_env, start_new_session=True)
        self.window = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.communicate(timeout=10)

    def xdotool(self, *args):
        # A UTF-8 locale, or xdotool stops at the first character outside ASCII.
        return subprocess.run(["xdotool", *args], env={"DISPLAY": self.display, "LANG": "C.UTF-8"}, capture_output=True,
                              text=True, timeout=20).stdout

    def wait_window(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # Only a mapped one: SDL and the input method may give the process other windows
            # that are never shown, and xwd cannot read those.
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid)).split()
            if found:
                self.window = int(found[0])
                self.xdotool("windowfocus", "--sync", str(self.window))
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("zyphgen ended (%s) before its window opened" % self.proc.returncode)
            time.sleep(0.05)
        raise AssertionError("no window within %.0f s" % timeout)

    def title(self):
        return self.xdotool("getwindowname", str(self.window)).strip()

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def key(self, *names):
        self.xdotool("key", "--delay", "30", *names)

    def close(self):
        xwindow.ask_to_close(self.display, self.window)

    def shot(self):
        return xwindow.Screenshot(self.display, self.window)

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.proc.poll()

    def wait_for_screen(self, image, timeout=10.0, skip=()):
        """Waits until the window shows every cell of `image` (but `skip`) as the VGA draws it;
        fails with the first cell that differs."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                shot = self.shot()
            except subprocess.CalledProcessError:
                # Not viewable yet (just made, or between windowed and full screen): xwd
                # cannot read an unmapped window.
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
                continue
            wrong = first_wrong_cell(shot, image, skip)
            if wrong is None:
                return shot
            if time.monotonic() > deadline:
                raise AssertionError("%s: the cell at %s differs" % (image, wrong))
            time.sleep(0.1)


def picture_rect(width, height):
    """Where the window puts the 720 x 400 picture: 4:3, whole steps of 720 x 540 that fit."""
    step = min(width // 720, height // 540)
    w, h = 720 * step, 540 * step
    return (width - w) // 2, (height - h) // 2, w, h


def dot(shot, x, y):
    """The window's pixel for the picture's dot (x, y): the middle of the pixels it covers."""
    rx, ry, rw, rh = picture_rect(shot.width, shot.height)
    return shot.rgb(rx + (2 * x + 1) * rw // (2 * WIDTH), ry + (2 * y + 1) * rh // (2 * HEIGHT))


def picture_rgb(shot):
    """The window's 720 x 400 picture as RGB bytes, dot by dot as `dot` reads them: whole rows
    of the screenshot at once where the picture is not widened, else dot by dot."""
    rx, ry, rw, rh = picture_rect(shot.width, shot.height)
    if rw != WIDTH:
        return vga.rgb_of(lambda x, y: dot(shot, x, y))
    rgb = bytearray(WIDTH * HEIGHT * 3)
    b = shot.bytes
    first = 1 if b == 4 else 0  # a big-endian word's padding byte comes first
    for y in range(HEIGHT):
        at = (ry + (2 * y + 1) * rh // (2 * HEIGHT)) * shot.stride + rx * b
        row = shot.pixels[at:at + WIDTH * b]
        out = y * WIDTH * 3
        line = memoryview(rgb)[out:out + WIDTH * 3]
        if shot.little:
            line[0::3], line[1::3], line[2::3] = row[2::b], row[1::b], row[0::b]
        else:
            line[0::3], line[1::3], line[2::3] = row[first::b], row[first + 1::b], row[first + 2::b]
    return bytes(rgb)


def first_wrong_cell(shot, image, skip=()):
    """The first cell, in reading order, where the window does not show `image` as the VGA
    draws it (`skip`'s cells aside), or None."""
    wrong = vga.wrong_cells(picture_rgb(shot), image, skip)
    return wrong[0] if wrong else None


class Weston:
    """A Wayland desktop: weston on its X11 backend, in a window of `server` (so xdotool
    types at it and xwd reads it), with Xwayland beside it as every Wayland desktop has. Its
    kiosk shell gives the program's window the whole output, `size` logical pixels at
    `scale`; `seat=False` runs it headless instead, with no seat at all."""

    def __init__(self, server, size=(720, 540), scale=1, seat=True):
        self.server = server
        self.runtime = tempfile.mkdtemp(prefix="zyphgen-wayland-")
        self.socket = "zyphgen-test-%d" % os.getpid()
        self.log = os.path.join(self.runtime, "weston.log")
        backend = ["--backend=x11-backend.so", "--xwayland"] if seat else ["--backend=headless-backend.so"]
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                ["weston", *backend, "--socket=" + self.socket, "--width=%d" % size[0], "--height=%d" % size[1],
                 "--scale=%d" % scale, "--use-pixman", "--idle-time=0", "--shell=kiosk-shell.so"],
                env={"PATH": "/usr/bin:/bin", "DISPLAY": server.display, "XDG_RUNTIME_DIR": self.runtime,
                     "HOME": self.runtime},
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.path = os.path.join(self.runtime, self.socket)
        self.x_display = None
        self.window = None
        deadline = time.monotonic() + 30
        while not self._ready():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.stop()
                raise RuntimeError("weston did not start")
            time.sleep(0.05)
        if self.window is not None:
            # The X pointer into the output's top left corner, where the pictures' checks leave
            # weston's pointer out: left where the X server put it (its screen's middle),
            # weston may draw it over the middle of the picture once it notices it.
            subprocess.run(["xdotool", "mousemove", "--window", str(self.window), "0", "0"],
                           env={"DISPLAY": server.display, "PATH": "/usr/bin:/bin"},
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def _ready(self):
        if not os.path.exists(self.path):
            return False
        with open(self.log, errors="replace") as f:
            text = f.read()
        if "--xwayland" in self.proc.args:
            # Its X display for the programs that want one, as a Wayland session's DISPLAY.
            found = re.search(r"xserver listening on display (:\d+)", text)
            if not found:
                return False
            self.x_display = found.group(1)
            # Its output's window, as it says in its log.
            found = re.search(r"x11 output \d+x\d+, window id (\d+)", text)
            if not found:
                return False
            self.window = int(found.group(1))
        return True

    def env(self):
        """What a program started in this Wayland session has."""
        env = {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime}
        if self.x_display:
            env["DISPLAY"] = self.x_display
        return env

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandRun(WindowRun):
    """zyphgen started from a Wayland desktop's menu: the keys are typed at weston's window
    on the X server around it, and the picture read from there."""

    def __init__(self, weston, home, env=None):
        super().__init__(weston.server, home, env={**weston.env(), **(env or {})})
        self.weston = weston

    def wait_window(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.wayland_connected():
            if self.proc.poll() is not None:
                raise AssertionError("zyphgen ended (%s) before its window opened" % self.proc.returncode)
            if time.monotonic() > deadline:
                raise AssertionError("no Wayland connection within %.0f s" % timeout)
            time.sleep(0.05)
        self.window = self.weston.window
        self.xdotool("windowfocus", "--sync", str(self.window))
        return self.window

    def wait_for_screen(self, image, timeout=10.0, skip=()):
        # Weston draws its pointer over the picture, where it starts: the top left corner.
        return super().wait_for_screen(image, timeout, set(skip) | {(c, r) for c in range(3) for r in range(2)})

    def socket_peers(self):
        """The paths of the listening Unix sockets the program is connected to."""
        inodes = set()
        for fd in os.listdir("/proc/%d/fd" % self.proc.pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (self.proc.pid, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
        # A client's end has no path; the server's end of the connection names the socket
        # it was accepted on and its peer, the client's end.
        peers = set()
        for line in subprocess.run(["ss", "-xH"], capture_output=True, text=True).stdout.splitlines():
            parts = line.split()
            if len(parts) >= 8 and parts[4].startswith("/") and parts[7] in inodes:
                peers.add(parts[4])
        return peers

    def wayland_connected(self):
        return any(peer == self.weston.path for peer in self.socket_peers())
