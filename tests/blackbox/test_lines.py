"""Real lines at 56 kbit/s: a caller reading no faster on a pseudo-terminal, and callers
through telnetd as docs/door.md sets it up with a modem's line between their telnet and the
door (support/slow_line.py), one answering as xterm does and one answering nothing. Each screen
change ends on the caller's screen within its bound of the sum of its waits, with the same
last picture as at full speed, and keys typed meanwhile arrive in order. And what the
terminal is sent when it says nothing of itself, as shellinabox does."""

import os
import time
import unittest

from support.harness import Session
from support.vga import vga_hex
import test_doors
from test_doors import TOOLS, image_cells
from support.flows import to_menu
from support.slow_line import SlowLine

TOP = os.path.join(os.path.dirname(__file__), "..", "..")
INFO_IMAGE = os.path.join(TOP, "src", "program", "screens", "images", "7-info.xb")
# The menu's fade-out (64 waits of 5 ms) and the information page's fade-in (64 of 3 ms).
MENU_TO_INFO_SECONDS = 64 * 0.005 + 64 * 0.003
MODEM = 56000
# Each screen change of a run, with the key that starts it and the sum of its waits: the
# intro's fade-out and the menu's fade-in (64 waits of 3 ms each), the menu's fade-out and
# the information page's fade-in, the information page's fade-out and the menu's fade-in,
# and the closing screen's fade-in (64 of 12 ms) until the program ends.
CHANGES = [("intro to menu", b" "), ("menu to information", b"4"), ("information to menu", b" "),
           ("closing screen", b"x")]
NOMINAL = {"intro to menu": 2 * 64 * 0.003, "menu to information": MENU_TO_INFO_SECONDS,
           "information to menu": 2 * 64 * 0.003, "closing screen": 64 * 0.012}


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


    def test_a_syncterm_caller_is_paced_by_its_answers_in_cp437(self):
        # SyncTERM names itself in its primary attributes and answers nothing else: a CP437
        # board client of 16 colours, each frame asked to be answered.
        session = dict(identity="syncterm", cp437=True, sgr="ansi.sys",
                       env={"LANG": "", "TERM": "syncterm", "COLORTERM": ""})
        _, full_picture, _ = self.change_at(None, **session)
        slow, picture, raw = self.change_at(MODEM, **session)
        self.assertEqual(picture, full_picture)
        # Its glyphs the page's, in the 16 colours the caller has.
        self.assertEqual([cell[0] for cell in picture], [cell[0] for cell in info_page()])
        self.assertLess(slow, 3 * MENU_TO_INFO_SECONDS)
        # Every frame followed by the request, the probe asking once more.
        self.assertEqual(raw.count(b"\x1b[c"), raw.count(b"\x1b[?7l") + 1, "the frames not asked to be answered")
        frames = raw[raw.find(b"\x1b[c") + 3:]  # past the probe's own UTF-8 glyph
        self.assertNotRegex(frames, rb"\x1b\[[34]8;")  # 16 colours
        self.assertNotIn(b"\x1b[?2026", frames)  # no synchronized output
        self.assertNotIn(b"\xe2\x94", frames)  # box drawing in CP437, not UTF-8


class ThroughTelnetd(test_doors.DoorFolder):
    """A caller through telnetd as docs/door.md sets it up, and at 56 kbit/s a modem's line
    between the caller's telnet and the door (support/slow_line.py): the program's bytes wait in
    telnetd's buffers, not in the caller's reader. Each screen change is timed from its key
    to the last byte the caller read, against the sum of its waits."""

    def setUp(self):
        super().setUp()
        self.serve([TOOLS["socat"], "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
                    "EXEC:'%s -h -E %s',nofork" % (TOOLS["telnetd"], self.door)])

    def dial(self, bits, answering):
        """The caller's Session on a line of `bits` a second (None: straight to the door). An
        answering caller answers as xterm does, its palette query too; a dumb one answers
        nothing at all, neither device attributes nor the cursor's place nor its version."""
        port = self.port
        if bits:
            line = SlowLine(self.port, bits)
            self.addCleanup(line.close)
            port = line.port
        argv = [TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(port)]
        if answering:
            return Session(argv=argv, identity="xterm", palette=True)
        return Session(argv=argv, answer=False)

    def every_change(self, bits, answering):
        """The run's screen changes, each as (seconds, the caller's picture after it)."""
        changes = {}
        with self.dial(bits, answering) as s:
            s.wait_text(26, 5, "want some muzic :", timeout=30)
            s.send("n")
            s.wait_text(56, 13, "zyph", timeout=30)
            for name, key in CHANGES:
                changes[name] = screen_change(s, key)
            s.wait_exit(timeout=30)
        return changes

    def assert_on_time(self, answering, bounds):
        full = self.every_change(None, answering)
        slow = self.every_change(MODEM, answering)
        for name, bound in bounds.items():
            with self.subTest(name):
                seconds = slow[name][0]
                self.assertLessEqual(seconds / NOMINAL[name], bound, "%s took %.3f s, %.2f of its %.3f s" % (
                    name, seconds, seconds / NOMINAL[name], NOMINAL[name]))
        for name, _ in CHANGES:
            with self.subTest(name + ", the last picture"):
                self.assert_same_picture(slow[name][1], full[name][1])
        if answering:
            # In its own 16 palette entries; a dumb caller's 256 colours are the nearest ones.
            self.assert_same_picture(full["menu to information"][1], info_page())

    def assert_same_picture(self, seen_, wanted):
        wrong = [(i % 80 + 1, i // 80 + 1, a, b) for i, (a, b) in enumerate(zip(seen_, wanted)) if a != b]
        if wrong:
            self.fail("%d cells differ; (column, row, seen, wanted) of the first: %r" % (len(wrong), wrong[:4]))

    def test_an_answering_caller_keeps_the_fades_time_at_56_kbits(self):
        # Frames paced by the answers, fades as palette steps: the intro's fade-out is black
        # before the menu's picture goes out, which the change has to carry as well.
        self.assert_on_time(True, {"menu to information": 1.08, "intro to menu": 1.40})

    def test_a_caller_that_answers_nothing_ends_each_change_near_its_time_at_56_kbits(self):
        # Twice the nominal time for every change. The two into the menu come nearest (1.94
        # measured): the menu's last frame, 2.6 KB in 256 colours painted colour by colour,
        # can only start when the 0.384 s fade-in has ended.
        self.assert_on_time(False, {name: 2.0 for name, _ in CHANGES})

    def test_a_caller_that_answers_nothing_sees_its_first_right_screen_within_half_a_second(self):
        # From the call to the prompt's frame drawn as the caller reads it (UTF-8 here), with
        # no answer to wait for: the guess stands at 0.3 s.
        for bits in (None, MODEM):
            with self.subTest(bits=bits):
                started = time.monotonic()
                with self.dial(bits, False) as s:
                    s.wait_for(lambda: s.text(19, 4, 1) == "\u250c" and s.text(26, 5, 17) == "want some muzic :",
                               timeout=10, what="the prompt in its frame")
                    seconds = time.monotonic() - started
                    self.assertLess(seconds, 0.5 + 0.2, "%.3f s" % seconds)
                    s.send(b"\x03")
                    s.wait_exit(timeout=20)

    def test_keys_typed_ahead_of_a_slow_fade_arrive_in_order(self):
        keys = b"THE QUICK BROWN FOX"
        with self.dial(MODEM, True) as s:
            to_menu(s)
            os.write(s.master, b"3" + keys + b"\r")
            field = lambda: s.text(27, 8, len(keys) + 1)
            s.wait_for(lambda: len(field().strip()) >= len(keys.strip()), timeout=20, what="the first field")
            self.assertEqual(field().rstrip(), keys.decode())
            s.send(b"\x03")
            s.wait_exit(timeout=20)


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
