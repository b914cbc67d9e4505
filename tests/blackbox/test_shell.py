"""The shell in a real terminal: prompt, echo, intro, menu, information page, closing
screen, and every way out leaving the terminal as it was found."""

import signal
import unittest

import pyte

from support.flows import to_menu
from support.harness import Session
from support.vga import vga_hex

LIGHT_GREY, BLACK = vga_hex(7), vga_hex(0)


class ShellScreens(unittest.TestCase):
    def test_prompt_echo_intro_menu_info_and_closing_screen(self):
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            self.assertEqual(s.text(45, 5, 3), "[ ]")
            s.wait_for(lambda: s.cursor() == (46, 5), what="the cursor in the answer cell")
            self.assertFalse(s.cursor_hidden())
            s.send("n")
            # The intro follows the echo at once: the echo is seen only in the raw stream.
            s.wait_text(56, 13, "zyph")
            self.assertTrue(s.cursor_hidden())
            s.send(" ")
            # The menu's last row first: a frame can reach the reader in more than one piece.
            s.wait_text(16, 22, "[ x ]  exit to your os")
            for row, text in [(14, "[ 1 ]  member application"), (16, "[ 2 ]  support sites app."),
                              (18, "[ 3 ]  modding requests"), (20, "[ 4 ]  information")]:
                self.assertEqual(s.text(16, row, len(text)), text)
            # The dark grey heading shows last in a fade-in: until its colour leaves the black,
            # the terminal is sent blanks there.
            s.wait_text(1, 1, "......zyph.applic8ion.gener8or..")
            s.send("4")
            s.wait_text(22, 19, "..join the bbs revolution, apply for zyph..")
            s.wait_text(59, 1, ".zyph.information.page")
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.text(4, 10, 10), "Renaming :")
            self.assertEqual(s.text(28, 12, 42), "Zyph_bbs.req  to  Zyph_{bbs shortform}.req")
            self.assertEqual(s.cursor(), (1, 1))
            self.assertFalse(s.cursor_hidden())

    def test_echo_is_light_grey_on_black_in_the_answer_cell(self):
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            # The intro follows the echo at once: replay what the terminal was given, frame
            # by frame, to see the echo before the intro covered it. A person's pause
            # before the key makes it a change after a quiet spell, sent at once.
            s.pump(0.1)
            s.send("n", pause=0.3)
            replay = pyte.Screen(80, 25)
            stream = pyte.ByteStream(replay)
            raw = bytes(s.raw)
            for chunk in raw.split(b"\x1b[?2026l"):
                stream.feed(chunk + b"\x1b[?2026l")
                cell = replay.buffer[4][45]
                if cell.data == "N":
                    self.assertEqual(cell.fg, LIGHT_GREY)
                    self.assertEqual(cell.bg, BLACK)
                    return
            self.fail("the echo never reached the terminal")


class WindowSize(unittest.TestCase):
    def test_a_small_terminal_shows_a_notice_until_it_grows(self):
        import fcntl
        import signal as signals
        import struct
        import termios
        with Session(columns=80, lines=24, identity="vte") as s:
            s.wait_for(lambda: "80 x 25" in s.row(1), what="the size notice")
            # A terminal that grows its window for it is asked to.
            s.wait_for(lambda: b"\x1b[8;25;80t" in bytes(s.raw), what="the request to grow")
            s.send("n")  # the run goes on underneath, and the notice stands still
            s.send(" ")
            before = len(s.raw)
            s.pump(0.5)
            self.assertEqual(bytes(s.raw[before:]), b"")
            self.assertIn("80 x 25", s.row(1))
            s.screen.resize(25, 80)
            fcntl.ioctl(s.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            s.proc.send_signal(signals.SIGWINCH)
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)


    def test_a_terminal_that_would_keep_its_small_window_is_not_asked_to_grow(self):
        # Konsole sets its pty's size and keeps the small window; an unnamed terminal may too.
        for identity in ("konsole", None):
            with self.subTest(identity=identity), Session(columns=80, lines=24, identity=identity) as s:
                s.wait_for(lambda: "80 x 25" in s.row(1), what="the size notice")
                s.send("n")
                s.pump(0.3)
                self.assertNotIn(b"\x1b[8;", bytes(s.raw))
                self.assertIn("80 x 25", s.row(1))
                # Keys typed under the notice wait until the screen can be seen.
                s.send(" ")
                s.send("x")
                s.pump(0.5)
                self.assertIsNone(s.proc.poll())
                s.proc.send_signal(signal.SIGTERM)
                self.assertEqual(s.wait_exit(), -signal.SIGTERM)
                # The shell's next output starts a line below the notice, not glued to it.
                self.assertIn("80 x 25", s.row(1))
                self.assertEqual(s.cursor(), (1, 2))


class WaysOut(unittest.TestCase):
    def assert_terminal_as_found(self, s):
        self.assertEqual(s.modes_now(), s.modes_before)
        self.assertFalse(s.cursor_hidden())
        self.assertIn(pyte.modes.DECAWM, s.screen.mode)
        self.assertEqual(s.screen.cursor.attrs.fg, "default")
        self.assertEqual(s.screen.cursor.attrs.bg, "default")
        self.assertTrue(s.raw.endswith(b"\x1b[?25h") or b"\x1b[?25h" in s.raw[-64:])

    def test_exit_keys_end_with_code_zero(self):
        # Every exit key is a case on the test machine; here each way a key reaches the
        # program from a terminal: a plain key, a lone Esc (told from the start of a
        # sequence by the pause after it) and a key's sequence.
        for key in ["x", "esc", "pgdn"]:
            with self.subTest(key=key), Session() as s:
                to_menu(s)
                s.send(key)
                self.assertEqual(s.wait_exit(), 0)
                self.assert_terminal_as_found(s)
                self.assertEqual(s.cursor(), (1, 1))

    def test_ctrl_c_and_sigint_end_with_255_and_caret_c(self):
        for how in ["ctrl-c at the prompt", "ctrl-c on the menu", "sigint on the menu"]:
            with self.subTest(how=how), Session() as s:
                if how == "ctrl-c at the prompt":
                    s.wait_text(26, 5, "want some muzic :")
                    s.send("ctrl-c")
                else:
                    to_menu(s)
                    if how.startswith("sigint"):
                        s.proc.send_signal(signal.SIGINT)
                    else:
                        s.send("ctrl-c")
                self.assertEqual(s.wait_exit(), 255)
                column, row = s.cursor()
                self.assertEqual(column, 1)
                self.assertIn("^C", s.row(row - 1))
                self.assert_terminal_as_found(s)


if __name__ == "__main__":
    unittest.main()
