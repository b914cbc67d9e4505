"""Every way out leaves the terminal as it was found, and a vanished terminal ends the run
at once without spinning."""

import fcntl
import itertools
import os
import re
import signal
import subprocess
import time
import unittest

import pyte

from support.cases import one_test_per_case
from support.harness import Session, scratch_folder
from support.flows import to_menu

RESTORE = b"\x1b[?25h"
# All of it, for an xterm-class terminal that answered the probe.
# After a cut: CAN and ST end the sequence the dropped bytes may have left open. The terminal
# did not name itself, so its cursor's shape was never changed.
XTERM_RESTORE = b"\x18\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h"


def assert_shell_finds_the_terminal_as_it_was(test, s):
    """What the shell that started the program finds after it: its modes, a cursor it can
    see, default colours and autowrap, the descriptors blocking again (a non-blocking one
    makes `cat` fail with EAGAIN), and its own next output drawn as text, not swallowed by a
    half-sent sequence."""
    test.assertEqual(s.modes_now(), s.modes_before)
    test.assertFalse(fcntl.fcntl(s.slave, fcntl.F_GETFL) & os.O_NONBLOCK, "the terminal was left non-blocking")
    cat = subprocess.Popen(["cat"], stdin=s.slave, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.write(s.master, b"typed\n\x04")
    _, err = cat.communicate(timeout=5)
    test.assertEqual(cat.returncode, 0, err)
    s.pump(0.2)
    os.write(s.slave, b"\r\nshell-prompt$ ")
    s.pump(0.3)
    row = s.cursor()[1]
    test.assertIn("shell-prompt$", s.row(row))
    test.assertEqual(s.fg(1, row), "default")
    test.assertFalse(s.cursor_hidden())
    test.assertIn(pyte.modes.DECAWM, s.screen.mode)


class WaysOutTable(unittest.TestCase):
    def check_way_out(self, action, code, answer_file_is_a_folder=False):
        folder = None
        if answer_file_is_a_folder:
            folder = scratch_folder(self)
            os.mkdir(os.path.join(folder, "zyph_bbs.req"))
        with Session(cwd=folder) as s:
            to_menu(s)
            s.pump(0.3)
            action(s)
            self.assertEqual(s.wait_exit(), code)
            self.assertIn(RESTORE, bytes(s.raw[-64:]))
            assert_shell_finds_the_terminal_as_it_was(self, s)

    def test_a_stop_from_outside_gives_the_terminal_back_and_resume_repaints(self):
        with Session(own_session=False) as s:
            to_menu(s)
            # In the menu's fade-in, with a frame's answer owed and the terminal slow to
            # give it, as a loaded or far one is: the stop waits for it, and only so long.
            time.sleep(0.1)
            s.proc.send_signal(signal.SIGTSTP)
            time.sleep(0.3)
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


# Every way out, a test each: (action, expected return code[, the answer file's place taken
# by a folder]).
one_test_per_case(WaysOutTable, "test_every_way_out_puts_the_terminal_back", {
    "closing sequence": (lambda s: s.send("x"), 0),
    "ctrl+break": (lambda s: s.send("ctrl-c"), 255),
    "sigint": (lambda s: s.proc.send_signal(signal.SIGINT), 255),
    "sigterm": (lambda s: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
    "sighup": (lambda s: s.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
    "runtime error": (lambda s: s.send("3"), 5, True),
    "crash by SIGSEGV": (lambda s: s.proc.send_signal(signal.SIGSEGV), -signal.SIGSEGV),
    "crash by abort": (lambda s: s.proc.send_signal(signal.SIGABRT), -signal.SIGABRT),
}, WaysOutTable.check_way_out)


class StuckTerminal(unittest.TestCase):
    """A terminal that stops reading, left by each way out, answering the probe or silent:
    one test per case (each waits some seconds on the fades and the probe's time-out)."""

    def check_stuck(self, action, code, answer):
        # A terminal that never answers fills with a picture or two a screen change (the
        # frames between held to a budget); one that answers is sent no more than the frame
        # or two it has not answered, whose answers, given once it reads again, follow the
        # restore (a shell in cooked mode shows them as ^[[?6c).
        late_answers = re.compile(rb"(\^\[\[\?[0-9;]*c)*$")
        with Session(answer=answer) as s:
            to_menu(s) if answer else self.to_menu_unanswered(s)
            # From here on nobody reads.
            # Screen changes enough to fill the terminal's queue (a pseudo-terminal holds
            # about 20 KB), the last frame cut in it: each change let come to rest, as one
            # that does not is sent its last picture alone.
            for key in (b"4", b" ") * 4 + (b"5", b"5"):
                os.write(s.master, key)
                time.sleep(0.7)
            action(s)
            start = time.monotonic()
            while s.proc.poll() is None and time.monotonic() - start < 10:
                time.sleep(0.05)
            self.assertIsNotNone(s.proc.poll(), "the run did not end while the terminal was stuck")
            self.assertEqual(s.proc.returncode, code)
            s.pump(0.5)
            self.assertTrue(late_answers.sub(b"", bytes(s.raw)).endswith(XTERM_RESTORE), bytes(s.raw[-80:]))
            assert_shell_finds_the_terminal_as_it_was(self, s)

    @staticmethod
    def to_menu_unanswered(s):
        s.wait_text(26, 5, "want some muzic :")
        s.pump(2.2)  # past the wait for the probe's answers
        to_menu(s)


# (how, action, expected return code), each with a terminal that answers and one that does not
STUCK_WAYS = [
    ("closing sequence", lambda s: os.write(s.master, b"x"), 0),
    ("ctrl+break", lambda s: os.write(s.master, b"\x03"), 255),
    ("sigint", lambda s: s.proc.send_signal(signal.SIGINT), 255),
]
one_test_per_case(
    StuckTerminal, "test_a_terminal_that_stops_reading_gets_the_restore_before_the_stale_frame",
    {"%s %s" % (how, "answering" if answer else "silent"): (action, code, answer)
     for (how, action, code), answer in itertools.product(STUCK_WAYS, (True, False))},
    StuckTerminal.check_stuck)


class StopStorm(unittest.TestCase):
    def test_one_continue_after_a_storm_of_stops_always_resumes_the_run(self):
        with Session(own_session=False) as s:
            to_menu(s)
            # Caught stops and the kind no program can catch, each followed by a continue.
            for i in range(300):
                s.proc.send_signal(signal.SIGSTOP if i % 3 == 2 else signal.SIGTSTP)
                s.proc.send_signal(signal.SIGCONT)
            s.pump(1.0)
            with open("/proc/%d/stat" % s.proc.pid) as f:
                self.assertNotEqual(f.read().rsplit(")", 1)[1].split()[0], "T", "left stopped")
            s.screen.reset()
            s.send("4")
            s.wait_text(22, 19, "..join the bbs revolution, apply for zyph..")
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            assert_shell_finds_the_terminal_as_it_was(self, s)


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

    def test_standard_input_closed_ends_at_once_with_one_line_and_nothing_drawn(self):
        with Session(preexec=lambda: os.close(0)) as s:
            start = time.monotonic()
            self.assertEqual(s.wait_exit(timeout=3), -signal.SIGHUP)
            self.assertLess(time.monotonic() - start, 2.0)
            self.assertNotIn(b"\x1b", bytes(s.raw))  # the terminal was never taken
            lines = [line for line in bytes(s.raw).split(b"\n") if line.strip()]
            self.assertEqual(len(lines), 1, bytes(s.raw))
            self.assertIn(b"no keyboard", lines[0])
            self.assertEqual(s.modes_now(), s.modes_before)
            self.assertEqual(os.listdir(s.folder), [])


if __name__ == "__main__":
    unittest.main()
