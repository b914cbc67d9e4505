"""Real lines: a caller reading at 56 kbit/s, on a pseudo-terminal and through telnetd as
docs/door.md sets it up. The program paces its frames by the caller's answers, so a screen
change with its fades ends on the caller's screen about when it ends in the program, with
the exact last picture, and keys typed meanwhile arrive in order. And what the terminal is
sent when it says nothing of itself, as shellinabox does."""

import os
import time
import unittest

from support.harness import Session
from support.vga import vga_hex
import test_doors
from test_doors import TOOLS, image_cells
from support.flows import to_menu

TOP = os.path.join(os.path.dirname(__file__), "..", "..")
INFO_IMAGE = os.path.join(TOP, "src", "program", "screens", "images", "7-info.xb")
# The menu's fade-out (64 waits of 5 ms) and the information page's fade-in (64 of 3 ms).
MENU_TO_INFO_SECONDS = 64 * 0.005 + 64 * 0.003
MODEM = 56000


def seen(colour_of, glyph_of):
    """A picture as a person sees it: a blank by its background alone, a full block as a
    blank in its colour."""
    cells = []
    for i in range(80 * 25):
        column, row = i % 80 + 1, i // 80 + 1
        glyph = glyph_of(column, row)
        if glyph == "\u2588":
            cells.append((" ", colour_of(column, row, False)))
        elif glyph in " \u00a0":
            cells.append((" ", colour_of(column, row, True)))
        else:
            cells.append((glyph, colour_of(column, row, False), colour_of(column, row, True)))
    return cells


def info_page():
    cells = image_cells(INFO_IMAGE)
    def glyph(column, row):
        ch = cells[(row - 1) * 80 + column - 1][0]
        return " " if ch in (0, 0xFF) else bytes([ch]).decode("cp437")
    def colour(column, row, background):
        attribute = cells[(row - 1) * 80 + column - 1][1]
        return vga_hex((attribute >> 4) & 7 if background else attribute & 15)
    return seen(colour, glyph)


def screen_change(s, key=b"4"):
    """From the menu, "4": the menu fades out and the information page in (or what `key`
    starts). The seconds from the key to the last byte the caller read, and the caller's
    picture then."""
    s.settle(quiet=0.5, timeout=30)
    start = time.monotonic()
    os.write(s.master, key)
    last = start
    while time.monotonic() - last < 1.0:
        before = len(s.raw)
        s.pump(0.005)
        if len(s.raw) != before:
            last = time.monotonic()
    return last - start, seen(lambda c, r, bg: s.rgb(c, r, bg), lambda c, r: s.text(c, r, 1))


class SlowCaller(unittest.TestCase):
    def change_at(self, rate, **session):
        with Session(rate=rate, **session) as s:
            to_menu(s)
            seconds, picture = screen_change(s)
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application", timeout=20)
            s.send("x")
            self.assertEqual(s.wait_exit(timeout=20), 0)
            return seconds, picture, bytes(s.raw)

    def test_a_screen_change_keeps_its_time_at_56_kbits_on_a_pseudo_terminal(self):
        # A terminal that answers the palette query: the fades are palette steps.
        full, full_picture, _ = self.change_at(None, identity="xterm", palette=True)
        slow, slow_picture, raw = self.change_at(MODEM, identity="xterm", palette=True)
        self.assertLessEqual(full / MENU_TO_INFO_SECONDS, 1.06)
        self.assertLessEqual(slow / full, 1.5, "%.3f s against %.3f s at full speed" % (slow, full))
        self.assertEqual(full_picture, info_page())
        self.assertEqual(slow_picture, info_page())
        # Every frame asked to be answered, and none was left to be answered by the shell.
        restore = raw.rfind(b"\x1b]104;")
        self.assertGreater(restore, raw.rfind(b"\x1b[c"))
        self.assertNotIn(b"\x18", raw)

    def test_a_repainting_terminal_ends_on_the_exact_picture_at_56_kbits(self):
        # Truecolour repaints every lit cell a step: fewer frames, the exact last one.
        slow, picture, _ = self.change_at(MODEM, identity="xterm")
        self.assertEqual(picture, info_page())
        self.assertLess(slow, 3 * MENU_TO_INFO_SECONDS)


class ThroughTelnetd(test_doors.DoorFolder):
    def call(self, rate, keys=None):
        """A caller through telnetd at `rate`: the screen change, then, with `keys`, the
        request form's first field typed ahead of the form's fade-in. One server for all the
        test's calls: a second on the same port could not listen, and the first would answer."""
        if not getattr(self, "door_server", None):
            self.door_server = self.serve([TOOLS["socat"], "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
                                           "EXEC:'%s -h -E %s',nofork" % (TOOLS["telnetd"], self.door)])
        argv = [TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(self.port)]
        with Session(argv=argv, rate=rate, identity="xterm", palette=True) as s:
            to_menu(s)
            seconds, picture = screen_change(s)
            if keys is not None:
                s.send(" ")
                s.wait_text(16, 14, "[ 1 ]  member application", timeout=20)
                os.write(s.master, b"3" + keys + b"\r")
                field = lambda: s.text(27, 8, len(keys) + 1)
                s.wait_for(lambda: len(field().strip()) >= len(keys.strip()), timeout=20, what="the first field")
                typed = field().rstrip()
                s.send(b"\x03")
            else:
                s.send(" ")
                s.wait_text(16, 14, "[ 1 ]  member application", timeout=20)
                s.send("x")
            s.wait_exit(timeout=20)
            return seconds, picture, typed if keys is not None else None

    def test_a_screen_change_keeps_its_time_at_56_kbits_through_telnetd(self):
        full, full_picture, _ = self.call(None)
        slow, slow_picture, _ = self.call(MODEM)
        self.assertLessEqual(slow / full, 1.5, "%.3f s against %.3f s at full speed" % (slow, full))
        self.assertEqual(full_picture, info_page())
        self.assertEqual(slow_picture, info_page())

    def test_keys_typed_ahead_of_a_slow_fade_arrive_in_order(self):
        _, _, typed = self.call(MODEM, keys=b"THE QUICK BROWN FOX")
        self.assertEqual(typed, "THE QUICK BROWN FOX")


class SilentTerminal(unittest.TestCase):
    """shellinabox: TERM=xterm, COLORTERM unset, and no answer to anything."""

    def test_it_gets_16_colours_and_nothing_it_would_draw(self):
        with Session(env={"TERM": "xterm", "COLORTERM": ""}, answer=False, columns=80, lines=24) as s:
            s.wait_for(lambda: "80 x 25" in s.row(1), what="the size notice")
            s.pump(2.5)  # past the wait for the probe's answers
            s.screen.resize(25, 80)
            import fcntl, signal, struct, termios
            fcntl.ioctl(s.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            s.proc.send_signal(signal.SIGWINCH)
            s.wait_text(26, 5, "want some muzic :")
            s.send("n")
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.settle()
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            raw = bytes(s.raw)
        self.assertNotRegex(raw, rb"\x1b\[[34]8;[25];")  # no 256 or 24-bit colour
        self.assertNotRegex(raw, rb"\x1b\[[0-9]* q")      # no cursor style
        self.assertNotIn(b"\x1b[8;25;80t", raw)           # not asked to grow
        self.assertNotIn(b"\x18", raw)                    # no CAN
        self.assertNotIn(b"\x1b[c", raw[raw.find(b"\x1b[c") + 3:])  # only the probe asks


if __name__ == "__main__":
    unittest.main()
