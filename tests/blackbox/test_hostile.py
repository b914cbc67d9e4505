"""What a hostile folder can plant for the program: a module that passes the check but is
taken by libxmp for another format, a symlink where an answer file goes, something other
than a shared object in a backend module's place. Each ends as a person expects: the run
goes on (silent where the music was), every way out is prompt and puts the terminal back,
nothing outside the folder is touched."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from support.cases import one_test_per_case
from support.clients import optional
from support.harness import ZYPHGEN, Session, scratch_folder
from test_faults import assert_shell_finds_the_terminal_as_it_was

MODULE_NAME = b"\xff.\xff"
FUZZ_CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus",
                           "ModuleCheckFuzz")


def digi_titled_module():
    """2,108 bytes with ProTracker's mark at 1080, whose title libxmp takes for DIGI
    Booster's: that format's player never returns from a render."""
    d = bytearray(2108)
    d[0:19] = b"DIGI Booster module"
    d[45] = 0x44
    d[47] = 0x4D
    d[48] = 0xFF
    d[1080:1084] = b"M.K."
    return bytes(d)


def to_menu_with_music(s):
    s.wait_text(26, 5, "want some muzic :")
    s.send("y")
    s.wait_text(56, 13, "zyph")
    s.pump(0.5)
    s.send(" ")
    s.wait_text(16, 14, "[ 1 ]  member application")


def elapsed_to_exit(s, timeout=5.0):
    start = time.monotonic()
    code = s.wait_exit(timeout)
    # wait_exit reads on for 0.2 s once the process is gone.
    return code, time.monotonic() - start - 0.2


class ModulesTakenForAnotherFormat(unittest.TestCase):
    def modules(self):
        """The crafted module, and every hang the module fuzzer has found (kept in its
        corpus as hang-*)."""
        found = [("crafted", digi_titled_module())]
        for name in sorted(os.listdir(FUZZ_CORPUS)):
            if name.startswith("hang-"):
                with open(os.path.join(FUZZ_CORPUS, name), "rb") as f:
                    found.append((name, f.read()))
        return found

    def check_way_out(self, how, action, expected):
        for name, module in self.modules():
            with self.subTest(module=name):
                folder = scratch_folder(self)
                with open(os.path.join(folder.encode(), MODULE_NAME), "wb") as f:
                    f.write(module)
                with Session(cwd=folder, env={"SDL_AUDIODRIVER": "dummy"}) as s:
                    to_menu_with_music(s)
                    s.pump(0.3)
                    action(s)
                    code, took = elapsed_to_exit(s)
                    self.assertEqual(code, expected)
                    self.assertLess(took, 1.0)
                    if how != "sighup":
                        assert_shell_finds_the_terminal_as_it_was(self, s)


# Each way out a test of its own, so that their runs wait side by side.
one_test_per_case(
    ModulesTakenForAnotherFormat, "test_every_way_out_ends_within_a_second_with_the_terminal_put_back",
    {how: (how, action, expected) for how, action, expected in [
        ("x", lambda s: s.send("x"), 0),
        ("sighup", lambda s: s.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
        ("sigterm", lambda s: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
        ("sigint", lambda s: s.proc.send_signal(signal.SIGINT), 255)]},
    ModulesTakenForAnotherFormat.check_way_out)


@unittest.skipUnless(os.geteuid() == 0, optional("a link another user planted: needs root to make it so"))
class AnswerFileLinks(unittest.TestCase):
    def test_a_symlink_in_an_answer_files_place_is_refused_and_its_target_untouched(self):
        folder = scratch_folder(self)
        os.chmod(folder, 0o1777)
        elsewhere = scratch_folder(self)
        victim = os.path.join(elsewhere, "victim")
        with open(victim, "wb") as f:
            f.write(b"keep me\n")
        dangling = os.path.join(elsewhere, "made-by-the-link")
        for target in (victim, dangling):
            with self.subTest(target=os.path.basename(target)):
                link = os.path.join(folder, "zyph_bbs.req")
                if os.path.lexists(link):
                    os.unlink(link)
                os.symlink(target, link)
                # Planted by another user, as in a folder everyone may write to.
                os.lchown(link, 65534, 65534)
                with Session(cwd=folder) as s:
                    s.wait_text(26, 5, "want some muzic :")
                    s.send("n")
                    s.send(" ")
                    s.wait_text(16, 14, "[ 1 ]  member application")
                    s.send("3")
                    self.assertEqual(s.wait_exit(), 5)  # runtime error 5: access denied
                    s.pump(0.2)
                    self.assertTrue(any("Runtime error 005" in s.row(r) for r in range(1, 26)),
                                    "\n".join(s.row(r) for r in range(1, 26)))
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), b"keep me\n")
                self.assertFalse(os.path.lexists(dangling))
                self.assertTrue(os.path.islink(link))


class PlantedBackendModules(unittest.TestCase):
    """The program copied into a folder of the test's, with something else in its backend
    modules' place beside it."""

    def copy_of_the_program(self):
        folder = scratch_folder(self)
        os.chmod(folder, 0o755)
        program = os.path.join(folder, "zyphgen")
        shutil.copy2(os.path.abspath(ZYPHGEN), program)
        return folder, program

    def test_a_fifo_in_the_sound_modules_place_leaves_the_run_silent(self):
        folder, program = self.copy_of_the_program()
        os.mkfifo(os.path.join(folder, "zyphgen-sound.so"))
        work = scratch_folder(self)
        with open(os.path.join(work.encode(), MODULE_NAME), "wb") as f:
            f.write(digi_titled_module()[:1084] + bytes(1024))  # a module that passes the check
        with Session(cwd=work, argv=[program]) as s:
            to_menu_with_music(s)
            s.send("x")
            code, took = elapsed_to_exit(s)
            self.assertEqual(code, 0)
            self.assertLess(took, 1.0)

    def window_message(self, program):
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": ":97", "HOME": os.path.dirname(program)}
        run = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=10)
        return run.returncode, run.stderr.decode()

    def test_a_backend_module_that_is_not_one_is_named_with_its_reason(self):
        for what, plant, reason in [
                ("random bytes", lambda p: open(p, "wb").write(os.urandom(4096)), "not a shared object"),
                ("a 32-bit ELF file", lambda p: open(p, "wb").write(b"\x7fELF\x01\x01\x01" + bytes(4089)),
                 "could not be loaded: "),
                ("a folder", os.mkdir, "is a folder"),
                ("a fifo", os.mkfifo, "not a regular file")]:
            with self.subTest(what):
                folder, program = self.copy_of_the_program()
                path = os.path.join(folder, "zyphgen-window.so")
                plant(path)
                code, err = self.window_message(program)
                self.assertEqual(code, -signal.SIGHUP, err)
                self.assertIn(path, err)
                self.assertIn(reason, err)
                self.assertNotIn("/proc/self/fd", err)
                self.assertNotIn("other users", err)


if __name__ == "__main__":
    unittest.main()
