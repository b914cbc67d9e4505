"""The shell, the menu and a form on each kind of terminal the program meets: xterm-class
truecolour, 256 colours only, the Linux console's 16, tmux, GNU screen, and a CP437
bulletin-board caller on a pseudo-terminal and on a bare socket pair."""

import os
import re
import shutil
import subprocess
import time
import unittest

import pyte

from support.harness import Session, ZYPHGEN, read_bytes, scratch_folder
from support.vga import vga_hex
from support.flows import to_menu

# DECSCUSR: the cursor's style, which only xterm-class terminals are sent.
CURSOR_STYLE = re.compile(rb"\x1b\[[0-9]* q")

# The xterm 256-colour cube's levels.
CUBE = [0, 95, 135, 175, 215, 255]


def nearest_256_hex(hex_colour):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
    def level(v):
        return min(range(6), key=lambda i: abs(CUBE[i] - v))
    return "%02x%02x%02x" % (CUBE[level(r)], CUBE[level(g)], CUBE[level(b)])


def fill_request_form(s):
    s.send("3")
    s.wait_text(13, 8, "BBS Name    :")
    s.send(b"BBS \x82\r")  # a CP437 byte typed as the caller's terminal sends it
    for _ in range(7):
        s.send(b"\r")
    s.wait_text(16, 14, "[ 1 ]  member application")


class ColourModes(unittest.TestCase):
    def run_menu(self, env, **session):
        with Session(env=env, **session) as s:
            to_menu(s)
            s.settle()
            colours = (s.fg(18, 14), s.fg(16, 14), s.fg(20, 14))
            self.raw = bytes(s.raw)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            return colours

    def test_truecolour_gives_the_exact_dac_colours(self):
        digit, bracket, close = self.run_menu({}, identity="xterm")
        self.assertEqual((digit, bracket, close), (vga_hex(2), vga_hex(10), vga_hex(8)))
        # The PC's cursor is an underline; the terminal is told so once it has named itself.
        self.assertEqual(CURSOR_STYLE.findall(self.raw), [b"\x1b[3 q"])

    def test_a_terminal_that_does_not_name_itself_is_sent_no_cursor_style(self):
        self.run_menu({})
        self.assertIsNone(CURSOR_STYLE.search(self.raw))

    def test_a_256_colour_terminal_gets_the_nearest_of_its_cube(self):
        digit, bracket, _ = self.run_menu({"COLORTERM": "", "TERM": "xterm-256color"})
        self.assertEqual(digit, nearest_256_hex(vga_hex(2)))
        self.assertEqual(bracket, nearest_256_hex(vga_hex(10)))

    def test_the_linux_console_gets_its_16_colours_and_fades_through_its_palette(self):
        with Session(env={"COLORTERM": "", "TERM": "linux"}, linux_console=True) as s:
            to_menu(s)
            s.settle()
            digit, bracket, close = s.fg(18, 14), s.fg(16, 14), s.fg(20, 14)
            bold = [s.screen.buffer[13][column - 1].bold for column in (18, 16)]
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            writes = s.stream.palette_writes
            raw = bytes(s.raw)
        # pyte names the eight SGR colours; a bright one is bold with 30-37, as the console
        # reads it (test_doors reads every cell the console's way), and never 90-97.
        self.assertEqual((digit, bracket, close), ("green", "green", "black"))
        self.assertEqual(bold, [False, True])  # green, and light green
        self.assertNotRegex(raw, rb"\x1b\[([0-9]*;)*(9[0-7]|10[0-7])[;m]")
        # The PC's green sits on the console's entry 2: every level of a fade went there,
        # and it ended at the exact colour. The run ends with the palette reset.
        greens = [rgb for entry, rgb in (w for w in writes if w != "reset") if entry == 2]
        self.assertEqual(greens[-1], vga_hex(2))
        self.assertGreater(len(set(greens)), 5)
        self.assertEqual(writes[-1], "reset")
        self.assertIsNone(CURSOR_STYLE.search(raw))  # the console does not take DECSCUSR


class Cp437Caller(unittest.TestCase):
    def run_door(self, transport):
        # A board's door: no UTF-8 locale, the caller's client shows every byte as CP437.
        with Session(transport=transport, cp437=True, env={"LANG": "C", "TERM": "ansi", "COLORTERM": ""}) as s:
            to_menu(s)
            self.assertEqual(s.text(1, 2, 3), "\u2580" * 3)  # the bar of upper half blocks
            fill_request_form(s)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.text(4, 10, 10), "Renaming :")
            # Nothing went out that the caller's client would act on as a control code
            # other than escape sequences and the bell.
            stray = [b for b in bytes(s.raw) if b < 0x20 and b not in (0x1B, 0x07)]
            self.assertEqual(stray, [])
            self.assertNotIn(b"\xe2\x96", bytes(s.raw[200:]))  # no UTF-8 after the probe
            self.assertIsNone(CURSOR_STYLE.search(bytes(s.raw)))
            return read_bytes(os.path.join(s.folder, "zyph_bbs.req"))

    def test_a_caller_on_a_pseudo_terminal(self):
        data = self.run_door("pty")
        self.assertIn(b"bbs name       : BBS \x82\r\n", data)

    def test_a_caller_on_a_bare_socket_pair(self):
        data = self.run_door("socket")
        self.assertIn(b"bbs name       : BBS \x82\r\n", data)


class Multiplexers(unittest.TestCase):
    def test_gnu_screen(self):
        if not shutil.which("screen"):
            self.skipTest("GNU screen is not installed")
        folder = scratch_folder(self)
        rc = os.path.join(folder, "rc")
        script = "%s; echo $? > %s" % (os.path.abspath(ZYPHGEN), rc)
        os.makedirs(os.path.join(folder, ".screen"), mode=0o700, exist_ok=True)
        with Session(cwd=folder, env={"SCREENDIR": os.path.join(folder, ".screen"), "SHELL": "/bin/sh"},
                     argv=["screen", "-q", "-U", "sh", "-c", script]) as s:
            to_menu(s)
            self.assertEqual(s.text(16, 22, 22), "[ x ]  exit to your os")
            fill_request_form(s)
            s.send("x")
            s.wait_text(4, 10, "Renaming :")
            s.wait_exit()
        self.assertEqual(read_bytes(rc).strip(), b"0")
        self.assertIn(b"bbs name       : BBS ", read_bytes(os.path.join(folder, "zyph_bbs.req")))

    def test_tmux_detached_session(self):
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        folder = scratch_folder(self)
        sock = os.path.join(folder, "tmux.sock")
        conf = os.path.join(folder, "tmux.conf")
        with open(conf, "w") as f:
            f.write('set -g status off\nset -g default-terminal "tmux-256color"\n')
        rc = os.path.join(folder, "rc")
        tmux = ["tmux", "-S", sock, "-f", conf]
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": folder, "SDL_AUDIODRIVER": "dummy"}
        self.addCleanup(subprocess.call, tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        subprocess.check_call(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", folder,
                                      "%s; echo $? > %s; sleep 30" % (os.path.abspath(ZYPHGEN), rc)], env=env)

        def pane(colours=False):
            args = tmux + ["capture-pane", "-p", "-t", "0"] + (["-e"] if colours else [])
            return subprocess.check_output(args, env=env).decode("utf-8", "replace")

        def wait_pane(text, timeout=5):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                if text in pane():
                    return
                time.sleep(0.05)
            self.fail("tmux never showed %r:\n%s" % (text, pane()))

        def keys(*k):
            subprocess.check_call(tmux + ["send-keys", "-t", "0"] + list(k), env=env)
            time.sleep(0.1)

        wait_pane("want some muzic :")
        keys("n")
        wait_pane("zyph")
        keys("Space")
        wait_pane("[ 1 ]  member application")
        self.assertIn("[ 1 ]  member application", pane().split("\n")[13])
        # The menu's digit in its green once the menu has faded in, as tmux holds it (a
        # 256-colour index, an RGB or the 16-colour green), read by a terminal emulator from
        # tmux's own SGR sequences: a fade's near-black steps are other colours.
        def digit_colour():
            screen = pyte.Screen(80, 25)
            pyte.Stream(screen).feed(pane(colours=True).rstrip("\n").replace("\n", "\r\n"))
            column = screen.display[13].index("[ 1 ]") + 2
            return screen.buffer[13][column].fg
        green = {"green", nearest_256_hex(vga_hex(2)), vga_hex(2)}
        end = time.monotonic() + 3
        while digit_colour() not in green and time.monotonic() < end:
            time.sleep(0.05)
        self.assertIn(digit_colour(), green)
        keys("3")
        wait_pane("BBS Name    :")
        keys("-l", "THE GRID")
        keys("Enter")
        for _ in range(7):
            keys("Enter")
        wait_pane("[ 1 ]  member application")
        keys("x")
        wait_pane("Renaming :")
        end = time.monotonic() + 5
        while not os.path.exists(rc) and time.monotonic() < end:
            time.sleep(0.05)
        self.assertEqual(read_bytes(rc).strip(), b"0")
        self.assertIn(b"bbs name       : THE GRID\r\n", read_bytes(os.path.join(folder, "zyph_bbs.req")))


if __name__ == "__main__":
    unittest.main()
