"""Every way out leaves the terminal as it was found, and a vanished terminal ends the run
at once without spinning."""

import os
import signal
import subprocess
import time
import unittest

import pyte

from harness import Session, ZYPHGEN, scratch_folder
from test_shell import to_menu

RESTORE = b"\x1b[?25h"


class WaysOutTable(unittest.TestCase):
    def test_every_way_out_puts_the_terminal_back(self):
        folder_with_dir = scratch_folder(self)
        os.mkdir(os.path.join(folder_with_dir, "zyph_bbs.req"))
        # (how, folder, action, expected return code)
        cases = [
            ("closing sequence", None, lambda s: s.send("x"), 0),
            ("ctrl+break", None, lambda s: s.send("ctrl-c"), 255),
            ("sigint", None, lambda s: s.proc.send_signal(signal.SIGINT), 255),
            ("sigterm", None, lambda s: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
            ("sighup", None, lambda s: s.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
            ("runtime error", folder_with_dir, lambda s: s.send("3"), 5),
            ("crash by SIGSEGV", None, lambda s: s.proc.send_signal(signal.SIGSEGV), -signal.SIGSEGV),
            ("crash by abort", None, lambda s: s.proc.send_signal(signal.SIGABRT), -signal.SIGABRT),
        ]
        for how, folder, action, code in cases:
            with self.subTest(how=how), Session(cwd=folder) as s:
                to_menu(s)
                s.pump(0.3)
                action(s)
                self.assertEqual(s.wait_exit(), code)
                self.assertEqual(s.modes_now(), s.modes_before)
                self.assertFalse(s.cursor_hidden())
                self.assertIn(pyte.modes.DECAWM, s.screen.mode)
                self.assertEqual(s.screen.cursor.attrs.fg, "default")
                self.assertIn(RESTORE, bytes(s.raw[-64:]))

    def test_a_stop_from_outside_gives_the_terminal_back_and_resume_repaints(self):
        with Session(own_session=False) as s:
            to_menu(s)
            s.proc.send_signal(signal.SIGTSTP)
            s.pump(0.5)
            with open("/proc/%d/stat" % s.proc.pid) as f:
                self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "T")  # stopped
            self.assertEqual(s.modes_now(), s.modes_before)
            self.assertFalse(s.cursor_hidden())
            s.screen.reset()
            s.proc.send_signal(signal.SIGCONT)
            s.wait_text(16, 14, "[ 1 ]  member application")
            self.assertNotEqual(s.modes_now(), s.modes_before)  # raw again
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.modes_now(), s.modes_before)


class StuckTerminal(unittest.TestCase):
    def test_a_terminal_that_stops_reading_does_not_hold_the_way_out(self):
        with Session() as s:
            to_menu(s)
            # From here on nobody reads: the fades fill the pseudo-terminal's buffer.
            for key in (b"4", b" ", b"5", b"5", b"x"):
                os.write(s.master, key)
                time.sleep(0.4)
            start = time.monotonic()
            while s.proc.poll() is None and time.monotonic() - start < 10:
                time.sleep(0.05)
            self.assertIsNotNone(s.proc.poll(), "the run did not end while the terminal was stuck")
            self.assertEqual(s.proc.returncode, 0)
            s.pump(0.5)
            self.assertEqual(s.modes_now(), s.modes_before)


class VanishedTerminal(unittest.TestCase):
    def test_the_terminal_closed_under_the_program_ends_it_within_a_second(self):
        with Session() as s:
            to_menu(s)
            s.hang_up()
            start = time.monotonic()
            while s.proc.poll() is None and time.monotonic() - start < 3:
                time.sleep(0.01)
            self.assertIsNotNone(s.proc.poll(), "still running after the terminal went away")
            self.assertLess(time.monotonic() - start, 1.0)
            self.assertEqual(s.proc.returncode, -signal.SIGHUP)

    def test_no_terminal_at_all_ends_at_once_without_spinning(self):
        folder = scratch_folder(self)
        start = time.monotonic()
        proc = subprocess.run([os.path.abspath(ZYPHGEN)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=folder, timeout=10,
                              env={"PATH": "/usr/bin:/bin", "TERM": "dumb", "SDL_AUDIODRIVER": "dummy"})
        elapsed = time.monotonic() - start
        self.assertLess(elapsed, 2.0)
        self.assertEqual(proc.returncode, -signal.SIGHUP)
        self.assertIn(b"the terminal has gone", proc.stderr)
        self.assertEqual(os.listdir(folder), [])  # nothing written to the folder


if __name__ == "__main__":
    unittest.main()
