"""A desktop for the tests: an X server of its own (Xvfb), zyphgen started on it as a
desktop's menu starts programs (standard input /dev/null, no terminal), and what a person
does there: look at the window, type with xdotool, close it."""

import os
import signal
import subprocess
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
    for y in range(HEIGHT):
        at = (ry + (2 * y + 1) * rh // (2 * HEIGHT)) * shot.stride + rx * 4
        row = shot.pixels[at:at + WIDTH * 4]
        out = y * WIDTH * 3
        line = memoryview(rgb)[out:out + WIDTH * 3]
        if shot.little:
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
        else:
            line[0::3], line[1::3], line[2::3] = row[1::4], row[2::4], row[3::4]
    return bytes(rgb)


def first_wrong_cell(shot, image, skip=()):
    """The first cell, in reading order, where the window does not show `image` as the VGA
    draws it (`skip`'s cells aside), or None."""
    wrong = vga.wrong_cells(picture_rgb(shot), image, skip)
    return wrong[0] if wrong else None
