"""The forms typed through a real terminal, and their failures: what the user sees, the
exit code and what is left in the file."""

import os
import re
import resource
import shutil
import subprocess
import unittest

from support.clients import optional
from support.harness import Session, read_bytes, scratch_folder
from support.flows import to_menu

REPORT = re.compile(r"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.")


def screen_text(s):
    return "".join(s.screen.display)


def type_request_example(s):
    """The worked example: the answers as a person types them, each ended by Enter."""
    for answer in ["THE GRID", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""]:
        s.send(answer.encode() + b"\r", pause=0.05)


class WorkedExample(unittest.TestCase):
    def test_request_form_typed_as_a_person_gives_the_200_byte_file(self):
        with Session() as s:
            to_menu(s)
            s.send("3")
            s.wait_text(13, 8, "BBS Name    :")
            s.wait_for(lambda: s.cursor() == (27, 8) and not s.cursor_hidden(), what="the cursor in field 1")
            s.send(b"THE GRID")
            s.wait_text(27, 8, "THE GRID")
            s.send(b"\r")
            s.send(b"OPERATOR\r")
            s.send(b"555")
            s.wait_text(27, 10, "[555]")
            s.send(b"1234567\r")
            for answer in [b"\r", b"HOMEBREW\r", b"NEW MENU SET\r", b"\r", b"\r"]:
                s.send(answer)
            s.wait_text(16, 14, "[ 1 ]  member application")
            self.assertTrue(s.cursor_hidden())
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            data = read_bytes(os.path.join(s.folder, "zyph_bbs.req"))
        self.assertEqual(len(data), 200)
        lines = data.split(b"\r\n")
        self.assertEqual(lines[0], b" zyph  [ReQueSTS]")
        self.assertEqual(lines[4], bytes.fromhex(
            "62 62 73 73 20 23 20 20 20 20 20 20 20 20 3A 20 5B 35 35 35 5D 31 32 33 2D 34 35 36 37"))
        self.assertEqual(lines[6], b"bbs program    : HOMEBREW")
        self.assertEqual(data[-2:], b"\r\n")


class Failures(unittest.TestCase):
    """Each case: how the folder is prepared, how the child is started, the code it must
    end with, and what the answer file must hold afterwards."""

    def run_case(self, folder, expected_code, preexec=None, menu_shown=True):
        with Session(cwd=folder, preexec=preexec) as s:
            to_menu(s)
            s.send("3")
            if not menu_shown:
                s.wait_text(13, 8, "BBS Name    :")
                type_request_example(s)
            code = s.wait_exit()
            text = screen_text(s)
            match = REPORT.search(text)
            self.assertIsNotNone(match, text)
            self.assertEqual(int(match.group(1)), expected_code)
            self.assertEqual(code, expected_code)
            if menu_shown:
                self.assertIn("[ 1 ]  member application", text)
            else:
                self.assertIn("BBS Name    :", text)
            self.assertEqual(s.modes_now(), s.modes_before)
            self.assertFalse(s.cursor_hidden())

    def test_a_folder_of_the_answer_files_name_ends_with_5_on_the_menu(self):
        folder = scratch_folder(self)
        os.mkdir(os.path.join(folder, "zyph_bbs.req"))
        self.run_case(folder, 5)
        self.assertTrue(os.path.isdir(os.path.join(folder, "zyph_bbs.req")))

    def test_a_read_only_answer_file_ends_with_5_and_stays_unchanged(self):
        folder = scratch_folder(self)
        path = os.path.join(folder, "zyph_bbs.req")
        with open(path, "wb") as f:
            f.write(b"earlier answers\r\n")
        os.chmod(path, 0o444)
        # DOS's read-only attribute holds whoever runs the program, root too (the README's
        # commands run as root).
        self.run_case(folder, 5)
        self.assertEqual(read_bytes(path), b"earlier answers\r\n")

    def test_a_full_disk_ends_with_101_and_keeps_what_reached_it(self):
        folder = scratch_folder(self)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (150, 150))
        # The 200-byte answer: the first 128-byte block fits, the second reaches the limit.
        self.run_case(folder, 101, preexec=limit, menu_shown=False)
        data = read_bytes(os.path.join(folder, "zyph_bbs.req"))
        self.assertEqual(len(data), 150)
        self.assertTrue(data.startswith(b" zyph  [ReQueSTS]\r\n\r\nbbs name       : THE GRID\r\n"))

    def test_a_read_only_file_system_ends_with_150(self):
        if os.getuid() != 0 or not shutil.which("mount"):
            self.skipTest(optional("mounting a read-only file system needs root"))
        folder = scratch_folder(self)
        if subprocess.call(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", folder],
                           stderr=subprocess.DEVNULL) != 0:
            self.skipTest(optional("this machine does not let a test mount a file system"))
        try:
            self.run_case(folder, 150)
        finally:
            subprocess.call(["umount", folder])


if __name__ == "__main__":
    unittest.main()
