"""Answer files and the module on a real host: the answers a person ended are on disk when
the line drops, and FIFOs, terminals and read-only files under the program's names end or
skip cleanly instead of hanging the run."""

import os
import signal
import time
import unittest

from support.harness import Session, read_bytes, scratch_folder
from test_forms import REPORT, screen_text
from support.flows import to_menu

MODULE_NAME = b"\xff.\xff"
THREE_LINES = (b" zyph  [ReQueSTS]\r\n\r\n"
               b"bbs name       : THE GRID\r\n"
               b"sops name      : OPERATOR\r\n"
               b"bbss #        : [555]123-4567\r\n")


def three_fields_ended(s):
    s.send("3")
    s.wait_text(13, 8, "BBS Name    :")
    s.send([b"THE GRID\r", b"OPERATOR\r", b"5551234567\r"])
    s.wait_for(lambda: s.cursor() == (27, 11), what="the cursor in field 4")
    s.send(b"NUP")  # typed, not ended: no line of its own


def wait_gone(proc, timeout=5.0):
    end = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < end:
        time.sleep(0.02)
    return proc.poll()


class LineDrops(unittest.TestCase):
    def test_every_answer_ended_with_enter_is_on_disk(self):
        cases = [
            ("sighup", lambda s: s.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
            ("sigterm", lambda s: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
            ("terminal closed", lambda s: s.hang_up(), -signal.SIGHUP),
        ]
        for how, action, code in cases:
            with self.subTest(how=how), Session() as s:
                to_menu(s)
                three_fields_ended(s)
                path = os.path.join(s.folder, "zyph_bbs.req")
                self.assertEqual(read_bytes(path), b"")  # all of it still in the buffer
                action(s)
                self.assertEqual(wait_gone(s.proc), code)
                self.assertEqual(read_bytes(path), THREE_LINES)
                if s.master >= 0:
                    s.pump(0.2)
                    self.assertEqual(s.modes_now(), s.modes_before)
                    self.assertFalse(s.cursor_hidden())


def run_to_report(test, folder):
    """Chooses the modding request and gives the code of the runtime error it ends with,
    on the menu."""
    with Session(cwd=folder) as s:
        to_menu(s)
        s.send("3")
        code = s.wait_exit(timeout=5.0)
        text = screen_text(s)
        test.assertEqual(s.modes_now(), s.modes_before)
        match = REPORT.search(text)
        test.assertIsNotNone(match, text)
        test.assertEqual(int(match.group(1)), code)
        test.assertIn("[ 1 ]  member application", text)
        return code


class OneRunPerFolder(unittest.TestCase):
    def test_a_second_run_is_refused_the_file_the_first_is_writing(self):
        folder = scratch_folder(self)
        path = os.path.join(folder, "zyph_bbs.req")
        with Session(cwd=folder) as first:
            to_menu(first)
            three_fields_ended(first)
            self.assertEqual(run_to_report(self, folder), 5)
            first.send([b"\r"] * 5)
            first.wait_text(16, 14, "[ 1 ]  member application")
            first.send("x")
            self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(read_bytes(path), THREE_LINES + b"nup / affils   : NUP\r\nbbs program    : \r\n"
                         b"request : \r\n        : \r\n        : \r\n")
        # Once the first has closed it, the file is anyone's again.
        with Session(cwd=folder) as second:
            to_menu(second)
            three_fields_ended(second)
            second.hang_up()
            self.assertEqual(wait_gone(second.proc), -signal.SIGHUP)
        self.assertEqual(read_bytes(path), THREE_LINES)


class NotPlainFiles(unittest.TestCase):
    def test_a_fifo_with_no_reader_as_the_answer_file_ends_at_once_with_152(self):
        folder = scratch_folder(self)
        os.mkfifo(os.path.join(folder, "zyph_bbs.req"))
        self.assertEqual(run_to_report(self, folder), 152)

    def test_a_fifo_whose_reader_takes_nothing_does_not_hold_off_the_end(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                folder = scratch_folder(self)
                fifo = os.path.join(folder, "zyph_bbs.req")
                os.mkfifo(fifo)
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                self.addCleanup(os.close, reader)
                writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                try:
                    while True:
                        os.write(writer, b"x" * 4096)
                except BlockingIOError:
                    pass
                os.close(writer)
                with Session(cwd=folder) as s:
                    to_menu(s)
                    s.send("3")
                    s.wait_text(13, 8, "BBS Name    :")
                    # The head and these two lines are the 128 bytes that go out at once,
                    # into the full pipe: the program now waits on the write.
                    s.send([b"A" * 34 + b"\r", b"B" * 35 + b"\r"])
                    s.pump(0.3)
                    self.assertIsNone(s.proc.poll())
                    s.proc.send_signal(sig)
                    self.assertEqual(wait_gone(s.proc), -sig)
                    s.pump(0.2)
                    self.assertEqual(s.modes_now(), s.modes_before)

    def test_a_read_only_answer_file_is_refused_whoever_runs_the_program(self):
        # Run as the tests are run: as root on the README's machine, who may write anything.
        folder = scratch_folder(self)
        path = os.path.join(folder, "zyph_bbs.req")
        with open(path, "wb") as f:
            f.write(b"earlier answers\r\n")
        os.chmod(path, 0o444)
        self.assertEqual(run_to_report(self, folder), 5)
        self.assertEqual(read_bytes(path), b"earlier answers\r\n")

    def test_a_fifo_or_a_terminal_as_the_module_plays_nothing_and_the_run_goes_on(self):
        for kind in ("fifo", "terminal"):
            with self.subTest(kind), Session() as s:
                module = os.path.join(s.folder.encode(), MODULE_NAME)
                if kind == "fifo":
                    os.mkfifo(module)
                else:
                    os.symlink(os.ttyname(s.slave), module)
                s.wait_text(26, 5, "want some muzic :")
                s.send("y")
                s.wait_text(56, 13, "zyph", timeout=5.0)
                s.send(" ")
                s.wait_text(16, 14, "[ 1 ]  member application")
                s.send("x")
                self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
