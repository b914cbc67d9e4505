"""A sysop reads a caller's answers with zyphgen-answer-view: what the caller typed is
shown as the DOS screen showed it, where `cat` would let the terminal run it."""

import os
import select
import subprocess
import unittest

from support import harness
from support.harness import Session, read_bytes, scratch_folder
from support.flows import to_menu

VIEWER = os.path.join(os.path.dirname(os.path.abspath(harness.ZYPHGEN)), "zyphgen-answer-view")


class ViewingACallersAnswers(unittest.TestCase):
    def test_an_escape_sequence_typed_as_an_answer_is_shown_not_run(self):
        folder = scratch_folder(self)
        with Session(cwd=folder) as caller:
            to_menu(caller)
            caller.send("3")
            caller.wait_text(13, 8, "BBS Name    :")
            caller.send("esc", pause=0.3)  # a lone Esc: a character of the answer
            caller.send([b"]0;owned", b"\x07", b"\r"])
            caller.wait_for(lambda: caller.cursor() == (27, 9), what="the cursor in field 2")
            caller.hang_up()
            caller.proc.wait(5)
        path = os.path.join(folder, "zyph_bbs.req")
        self.assertIn(b"bbs name       : \x1b]0;owned\x07\r\n", read_bytes(path))

        for argv, title, shown in [(["cat", path], "owned", "bbs name       :"),
                                   ([VIEWER, path], "", "bbs name       : \u2190]0;owned\u2022")]:
            with self.subTest(argv[0]), Session(argv=argv) as sysop:
                self.assertEqual(sysop.wait_exit(), 0)
                self.assertEqual(sysop.screen.title, title)
                self.assertEqual(sysop.row(3).rstrip(), shown)
                self.assertEqual(sysop.row(1).rstrip(), " zyph  [ReQueSTS]")

    def test_a_file_that_cannot_be_read_is_named_and_the_others_still_shown(self):
        folder = scratch_folder(self)
        good = os.path.join(folder, "zyph_bbs.req")
        with open(good, "wb") as f:
            f.write(b" zyph  [ReQueSTS]\r\n")
        with Session(argv=[VIEWER, os.path.join(folder, "missing"), good]) as sysop:
            self.assertEqual(sysop.wait_exit(), 1)
            self.assertIn("zyphgen-answer-view: %s: No such file or directory" % os.path.join(folder, "missing"),
                          sysop.dump().replace("\n", ""))
            self.assertIn(" zyph  [ReQueSTS]", sysop.dump())


    def test_several_files_each_under_its_name_and_a_folder_said_on_stderr_between_them(self):
        folder = scratch_folder(self)
        first, second = os.path.join(folder, "zyph_bbs.req"), os.path.join(folder, "zyph_mem.req")
        with open(first, "wb") as f:
            f.write(b"first\r\n")
        with open(second, "wb") as f:
            f.write(b"second\r\n")
        sub = os.path.join(folder, "sub")
        os.mkdir(sub)
        run = subprocess.run([VIEWER, first, sub, os.path.join(folder, "missing"), second],
                             capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout.decode(),
                         "==> %s <==\nfirst\n\n==> %s <==\nsecond\n" % (first, second))
        self.assertEqual(run.stderr.decode(),
                         "zyphgen-answer-view: %s: Is a directory\n"
                         "zyphgen-answer-view: %s: No such file or directory\n" % (sub, os.path.join(folder, "missing")))
        # One file: no heading, as cat shows it.
        run = subprocess.run([VIEWER, first], capture_output=True, timeout=10)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"first\n", b""))

    def test_what_is_read_is_shown_before_the_input_ends(self):
        viewer = subprocess.Popen([VIEWER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(viewer.kill)
        viewer.stdin.write(b"answer\r\n")
        viewer.stdin.flush()
        ready, _, _ = select.select([viewer.stdout], [], [], 5)
        self.assertTrue(ready, "nothing shown while the input stays open")
        self.assertEqual(os.read(viewer.stdout.fileno(), 100), b"answer\n")
        viewer.stdin.close()
        self.assertEqual(viewer.wait(5), 0)

    def test_help_and_an_unknown_option(self):
        run = subprocess.run([VIEWER, "--help"], capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith(b"Usage: zyphgen-answer-view [FILE...]\n"))
        run = subprocess.run([VIEWER, "--frobnicate"], capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 2)
        self.assertIn(b"unknown option --frobnicate", run.stderr)
        self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
