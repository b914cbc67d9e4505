"""What zyphgen answers on its command line and with no one to show its screen to, as a
Linux program does: help and version printed plainly at a terminal, a usage error, and with
no terminal and no display one line on standard error and nothing on standard output."""

import os
import subprocess
import time
import unittest

from support.harness import Session, ZYPHGEN, scratch_folder

ENV = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8", "SDL_AUDIODRIVER": "dummy"}


def run(args, stdin=subprocess.DEVNULL, env=None):
    return subprocess.run([os.path.abspath(ZYPHGEN)] + args, stdin=stdin, capture_output=True, timeout=10,
                          env=env or ENV)


class CommandLine(unittest.TestCase):
    def test_help_and_version_at_a_terminal_print_and_leave_it_as_it_was(self):
        for args, first_line in ((["--help"], "Usage: zyphgen [--help | --version]"),
                                 (["-h"], "Usage: zyphgen [--help | --version]"),
                                 (["--version"], "zyphgen 0.1.0"),
                                 (["-V", "--help"], "zyphgen 0.1.0")):
            with self.subTest(args=args), Session(argv=[os.path.abspath(ZYPHGEN)] + args) as s:
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(s.row(1).rstrip(), first_line)
                self.assertNotIn(b"\x1b", bytes(s.raw))  # the screen was never taken
                self.assertEqual(s.modes_now(), s.modes_before)
                self.assertEqual(os.listdir(s.folder), [])

    def test_the_help_gives_the_command_that_brings_the_demo_module(self):
        out = run(["--help"]).stdout.decode()
        self.assertIn("""cp /usr/share/zyphgen/demo.mod "$(printf '\\377.\\377')"\n""", out)
        # That command names the module file the program looks for: FFh 2Eh FFh.
        line = next(line for line in out.splitlines() if line.strip().startswith("cp "))
        folder = scratch_folder(self)
        source = os.path.join(folder, "demo.mod")
        with open(source, "wb") as f:
            f.write(b"M.K.")
        subprocess.run(["sh", "-c", line.strip().replace("/usr/share/zyphgen/demo.mod", source)], cwd=folder,
                       check=True)
        self.assertIn(b"\xff.\xff", os.listdir(folder.encode()))

    def test_a_wrong_command_line_is_a_usage_error_and_runs_nothing(self):
        for args, message in ((["--frobnicate"], b"zyphgen: unknown option '--frobnicate'\n"),
                              (["-x"], b"zyphgen: unknown option '-x'\n"),
                              (["answers.txt"], b"zyphgen: unexpected argument 'answers.txt'\n"),
                              (["--help", "extra"], b"zyphgen: unexpected argument 'extra'\n")):
            with self.subTest(args=args):
                proc = run(args)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, b"")
                self.assertEqual(proc.stderr, message + b"Try 'zyphgen --help' for more information.\n")

    def test_after_a_double_dash_the_program_runs(self):
        with Session(argv=[os.path.abspath(ZYPHGEN), "--"]) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send("ctrl-c")
            self.assertEqual(s.wait_exit(), 255)

    def test_no_terminal_and_no_display_ends_at_once_with_one_line_and_draws_nothing(self):
        folder = scratch_folder(self)
        # /dev/null, as a desktop's menu gives, and a file of keys, which is no terminal either.
        for path in (os.devnull, os.path.abspath(__file__)):
            with self.subTest(stdin=path), open(path, "rb") as stdin:
                start = time.monotonic()
                proc = subprocess.run([os.path.abspath(ZYPHGEN)], stdin=stdin, capture_output=True, cwd=folder,
                                      timeout=10, env=dict(ENV, TERM="dumb"))
                self.assertLess(time.monotonic() - start, 2.0)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stdout, b"")
                self.assertEqual(proc.stderr, b"zyphgen: standard input is not a terminal, and there is no display"
                                              b" to open a window on; the run ends here\n")
                self.assertEqual(os.listdir(folder), [])

if __name__ == "__main__":
    unittest.main()
