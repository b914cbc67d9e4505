"""What the program learns of its terminal at start and what it gives back: keys typed while
the answers are still to come, a terminal that answers the probe and then nothing, a palette
that answers but ignores settings, the palette and the cursor's style given back as read, and
keys typed while the size notice hides the screen."""

import fcntl
import os
import queue
import re
import signal
import struct
import threading
import termios
import time
import unittest

from support.harness import AnsweringStream, Session, read_bytes
from support.flows import to_menu

# Typed ahead from the very start: the music prompt's answer, the intro's key, the request
# form's key and the text of its first field.
def typed_ahead(name):
    return b"n" + b" " + b"3" + name


class LateLine:
    """Holds the terminal's answers until `delay` seconds after the run started, then lets
    them through in order: a far terminal, or one behind a slow line."""

    def __init__(self, s, delay):
        self.master, self.until = s.master, time.monotonic() + delay
        self.answers = queue.Queue()
        threading.Thread(target=self.run, daemon=True).start()
        if isinstance(s.stream, AnsweringStream):
            s.stream.answer = lambda text: self.answers.put(text.encode())
        s.screen.write_process_input = lambda text: self.answers.put(text.encode())

    def run(self):
        while True:
            data = self.answers.get()
            left = self.until - time.monotonic()
            if left > 0:
                time.sleep(left)
            try:
                os.write(self.master, data)
            except OSError:
                return


def request_file(s):
    return read_bytes(os.path.join(s.folder, "zyph_bbs.req"))


class TypedDuringTheProbe(unittest.TestCase):
    """Keys typed before the character set is known are decoded once it is, in the set the
    terminal turns out to use."""

    def run_typed_ahead(self, name, **session):
        with Session(**session) as s:
            LateLine(s, 1.0)
            os.write(s.master, typed_ahead(name))
            s.wait_text(27, 8, "AB", timeout=10)
            # The rest of the form as a person types it, once it can be seen.
            for _ in range(8):
                s.send(b"\r")
            s.wait_text(16, 14, "[ 1 ]  member application", timeout=10)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            return request_file(s)

    def test_a_utf8_caller_answering_late_gets_its_characters_as_cp437(self):
        data = self.run_typed_ahead("ABéC".encode(), env={"LANG": "C"})
        self.assertIn(b"bbs name       : AB\x82C\r\n", data)

    def test_a_cp437_caller_under_the_utf8_guess_loses_nothing(self):
        data = self.run_typed_ahead(b"AB\x82C", cp437=True, env={"LANG": "C.UTF-8"})
        self.assertIn(b"bbs name       : AB\x82C\r\n", data)


class FirstScreen(unittest.TestCase):
    def test_a_nearby_terminal_gets_one_paint_in_its_own_ways(self):
        with Session(identity="xterm", palette=True) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.settle()
            raw = bytes(s.raw)
            self.assertEqual(raw.count(b"\x1b[2J"), 1)
            # Painted through the palette the trial proved, not first in direct colour.
            self.assertNotIn(b"\x1b[38;2;", raw)
            s.send("n")
            s.send("x")

    def test_a_terminal_that_answers_nothing_sees_its_first_right_screen_within_half_a_second(self):
        # TERM=xterm with no locale and no answer: a web terminal, UTF-8, once the guess stands.
        started = time.monotonic()
        with Session(answer=False, env={"LANG": "", "TERM": "xterm", "COLORTERM": ""}) as s:
            s.wait_for(lambda: s.text(19, 4, 1) == "\u250c", timeout=5, what="the prompt's frame in UTF-8")
            self.assertLess(time.monotonic() - started, 0.5 + 0.2)

    def test_answers_after_the_guess_still_count_and_the_screen_is_painted_again(self):
        # A CP437 caller whose cursor report comes after a second, under the UTF-8 guess.
        with Session(cp437=True, env={"LANG": "C.UTF-8"}) as s:
            LateLine(s, 1.0)
            s.pump(0.8)
            guessed = bytes(s.raw)
            s.wait_for(lambda: s.text(19, 4, 1) == "\u250c", timeout=5, what="the prompt's frame in CP437")
            self.assertIn("\xe2\x94\x8c".encode("latin-1"), guessed)  # drawn first in UTF-8
            self.assertIn(b"\xda", bytes(s.raw)[len(guessed):])  # then again in CP437


class StopsAnswering(unittest.TestCase):
    def test_a_terminal_that_answers_the_probe_then_nothing_costs_one_short_wait(self):
        with Session(identity="xterm") as s:
            to_menu(s)
            s.settle()
            real_answer = s.stream.answer
            s.stream.answer = lambda text: None if re.fullmatch(r"\x1b\[\?[0-9;]*c", text) else real_answer(text)
            sent = time.monotonic()
            s.send("4")
            s.wait_text(22, 19, "..join the bbs revolution, apply for zyph..", timeout=10)
            first = time.monotonic() - sent
            # The information page fades in over about half a second: within a second more.
            self.assertLess(first, 1.6, "the first change took %.2f s" % first)
            # Paced by the output queue from then on: no wait at all.
            s.send(" ")
            sent = time.monotonic()
            s.wait_text(16, 14, "[ 1 ]  member application", timeout=10)
            self.assertLess(time.monotonic() - sent, 1.0)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)


class FixedPalette(list):
    """A terminal's palette that answers the queries with its own colours and ignores every
    setting, as zutty 0.14 and PuTTY 0.78 do."""

    def __setitem__(self, index, value):
        pass


class Ignoring104Stream(AnsweringStream):
    """A terminal that takes OSC 4 but ignores OSC 104 in every form, as rxvt-unicode 9.30."""

    def feed(self, data):
        super().feed(re.sub(rb"\x1b\]104[0-9;]*\x1b\\", b"", bytes(data)))


class Palette(unittest.TestCase):
    def test_a_palette_that_ignores_settings_gets_direct_colour(self):
        with Session(identity="xterm", palette=True) as s:
            s.stream.palette = FixedPalette(s.stream.palette)
            to_menu(s)
            s.settle()
            raw = bytes(s.raw)
            # The trial's setting and nothing after it: the fades are direct colour.
            self.assertEqual(len(re.findall(rb"\x1b\]4;[0-9]+;#", raw)), 1)
            self.assertIn(b"\x1b[38;2;", raw)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)

    def test_the_palette_comes_back_as_read_where_osc_104_is_ignored(self):
        # rxvt-unicode 9.30 ignores OSC 104: the settings themselves must put it back.
        own = ["101010", "aa2020", "20aa20", "aaaa20", "2020aa", "aa20aa", "20aaaa", "c0c0c0",
               "606060", "ff4040", "40ff40", "ffff40", "4040ff", "ff40ff", "40ffff", "f0f0f0"]
        with Session(identity="xterm", palette=True) as s:
            s.stream.palette = list(own)
            s.stream.__class__ = Ignoring104Stream
            to_menu(s)
            s.settle()
            self.assertNotEqual(s.stream.palette, own)  # the fades went through it
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.stream.palette, own)
            # Given back one pair an OSC 4: st takes only the first of several.
            raw = bytes(s.raw)
            restore = raw[raw.rfind(b"\x1b[?2026l\x1b[?7h\x1b[?25h"):]
            self.assertEqual(len(re.findall(rb"\x1b\]4;", restore)), 16)
            for setting in re.findall(rb"\x1b\]4;([^\x1b\x07]*)", restore):
                self.assertEqual(setting.count(b";"), 1, setting)


class CursorStyle(unittest.TestCase):
    def test_the_cursor_style_comes_back_as_the_terminal_reported_it(self):
        for identity, restore in (("xterm", b"\x1b[2 q"), ("vte", b"\x1b[0 q")):
            with self.subTest(identity=identity), Session(identity=identity) as s:
                to_menu(s)
                s.send("x")
                self.assertEqual(s.wait_exit(), 0)
                tail = bytes(s.raw[-200:])
                self.assertIn(restore, tail)
                self.assertEqual(len(re.findall(rb"\x1b\[[0-9] q", tail)), 1)


class UnderTheSizeNotice(unittest.TestCase):
    def test_keys_typed_under_the_notice_wait_until_the_screen_is_seen(self):
        with Session(columns=80, lines=24) as s:
            s.wait_for(lambda: "80 x 25" in s.row(1), what="the size notice")
            # The prompt's answer and the intro's key, typed unseen.
            s.send("n")
            s.send(" ")
            s.pump(0.5)
            self.assertIn("80 x 25", s.row(1))
            s.screen.resize(25, 80)
            fcntl.ioctl(s.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            before = len(s.raw)
            s.proc.send_signal(signal.SIGWINCH)
            s.wait_text(16, 14, "[ 1 ]  member application")
            # The prompt was drawn before the waiting key answered it.
            self.assertIn(b"want s", bytes(s.raw[before:]))
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
