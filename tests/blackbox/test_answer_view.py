"""A sysop reads a caller's answers with zyphgen-answer-view: what the caller typed is
shown as the DOS screen showed it, where `cat` would let the terminal run it."""

import os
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


if __name__ == "__main__":
    unittest.main()
