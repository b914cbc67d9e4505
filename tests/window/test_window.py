"""zyphgen started from a desktop: it opens a window of its own on an X server (Xvfb) and
runs there, as a person sees and types it; anywhere else the terminal stays as it was."""

import os
import shutil
import signal
import struct
import subprocess
import time
import unittest
import zlib

import desktop
from desktop import WindowRun, XServer, vga
from support.clients import needs
from support.harness import Session, read_bytes, scratch_folder

PROMPT_CURSOR = (45, 4)  # the answer cell, where the program puts the cursor
FIRST_FIELD = (26, 7)    # the request form's first field: the cursor's cell
THREE_LINES = (b" zyph  [ReQueSTS]\r\n\r\n"
               b"bbs name       : THE GRID\r\n"
               b"sops name      : OPERATOR\r\n"
               b"bbss #        : [555]123-4567\r\n")
server = None


def setUpModule():
    global server
    server = XServer()


def tearDownModule():
    server.stop()


GL_DRIVERS = ("libGL.so", "libGLX", "libEGL", "_dri.so", "libgallium")


def cursor_looks(w, column, row, seconds=1.0, longest=6.0):
    """The looks the cell at (column, row) takes in the window over `seconds`, and on for up
    to `longest` until it has taken two: a busy machine takes few screenshots a second."""
    looks = set()
    start = time.monotonic()
    while (elapsed := time.monotonic() - start) < seconds or (len(looks) < 2 and elapsed < longest):
        shot = w.shot()
        looks.add(tuple(desktop.dot(shot, column * 9 + x, row * 16 + line) for line in range(16) for x in range(9)))
        time.sleep(0.03)
    return looks


def mapped(pid, *names):
    with open("/proc/%d/maps" % pid) as f:
        maps = f.read()
    return sorted(name for name in names if name in maps)


def wait_width(w, width, timeout=5.0):
    deadline = time.monotonic() + timeout
    while w.shot().width != width and time.monotonic() < deadline:
        time.sleep(0.05)


def to_menu(w):
    w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
    w.type("n")
    w.key("space")
    w.wait_for_screen("2-menu.xb")


def three_fields_ended(w):
    w.type("3")
    w.wait_for_screen("5-request-form.xb", skip={FIRST_FIELD})
    for answer in ["THE GRID", "OPERATOR", "5551234567"]:
        w.type(answer)
        w.key("Return")
    w.type("NUP")  # typed, not ended: no line of its own


class InAWindow(unittest.TestCase):
    def test_the_prompt_is_the_vga_picture_at_4_3_titled_with_where_the_answers_go(self):
        home = scratch_folder(self)
        with WindowRun(server, home) as w:
            w.wait_window()
            shot = w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            self.assertEqual((shot.width, shot.height), (720, 540))
            self.assertIn(home, w.title())
            # The window's libraries came with the window; the sound's wait for music.
            self.assertEqual(mapped(w.proc.pid, "libSDL2", "zyphgen-window", "zyphgen-sound"),
                             ["libSDL2", "zyphgen-window"])
            # Drawn through the X server's own framebuffer: no GL driver in the process.
            self.assertEqual(mapped(w.proc.pid, *GL_DRIVERS), [])
            # The cursor blinks on the window, its cell alone redrawn.
            self.assertEqual(len(cursor_looks(w, *PROMPT_CURSOR)), 2)
            self.assertIsNone(desktop.first_wrong_cell(w.shot(), "0-music-prompt.xb",
                                                       {PROMPT_CURSOR}))
            w.close()
            self.assertEqual(w.wait_exit(), -signal.SIGHUP)
        self.assertEqual(os.listdir(home), [])

    def test_a_window_asked_to_draw_through_gl_shows_the_same_and_leaves_no_cache(self):
        home = scratch_folder(self)
        with WindowRun(server, home, env={"SDL_FRAMEBUFFER_ACCELERATION": "1"}) as w:
            w.wait_window()
            w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            self.assertNotEqual(mapped(w.proc.pid, *GL_DRIVERS), [])
            self.assertEqual(len(cursor_looks(w, *PROMPT_CURSOR)), 2)
            w.type("n")
            w.key("space")
            w.wait_for_screen("2-menu.xb")
            w.close()
            self.assertEqual(w.wait_exit(), -signal.SIGHUP)
        self.assertEqual(os.listdir(home), [])

    @needs("strace")
    def test_with_no_session_bus_the_window_starts_no_d_bus_of_its_own(self):
        # D-Bus would start one through dbus-launch, which notes it in ~/.dbus: in the folder
        # the answers go to. (Where dbus-launch is not installed, the attempt shows all the same.)
        home = scratch_folder(self)
        log = os.path.join(scratch_folder(self), "strace")
        with WindowRun(server, home, argv=["strace", "-f", "-o", log, "-e", "trace=execve", desktop.ZYPHGEN]) as w:
            deadline = time.monotonic() + 20
            while not w.xdotool("search", "--onlyvisible", "--name", "Zyph application generator").split():
                self.assertLess(time.monotonic(), deadline, "no window")
                time.sleep(0.1)
            os.killpg(w.proc.pid, signal.SIGHUP)
        with open(log) as f:
            self.assertNotIn("dbus-launch", f.read())
        self.assertEqual(os.listdir(home), [])

    def test_a_lost_display_keeps_every_answer_ended_with_enter_and_ends_as_a_hang_up(self):
        # Mid-form the run ends as a hang-up does; after the closing screen, with its code.
        for when, code in [("mid-form", -signal.SIGHUP), ("at the end", 0)]:
            with self.subTest(when=when):
                home = scratch_folder(self)
                own = XServer()
                try:
                    with WindowRun(own, home) as w:
                        w.wait_window()
                        to_menu(w)
                        three_fields_ended(w)
                        w.wait_for_screen("5-request-form.xb", skip={(c, r) for c in range(26, 50) for r in range(7, 11)})
                        if when == "at the end":
                            w.key("Return")
                            for _ in range(5):
                                w.key("Return")
                            w.wait_for_screen("2-menu.xb")
                            w.type("x")
                            w.wait_for_screen("6-closing.xb", skip={(0, 24), (1, 24)})
                        own.proc.kill()
                        self.assertEqual(w.wait_exit(), code)
                        _, err = w.proc.communicate(timeout=10)
                        self.assertNotIn(b"X connection", err)
                        path = os.path.join(home, "zyph_bbs.req")
                        lines = read_bytes(path)
                        if when == "mid-form":
                            self.assertEqual(lines, THREE_LINES)
                        else:
                            self.assertEqual(lines.count(b"\r\n"), 10)
                            self.assertTrue(lines.startswith(THREE_LINES))
                finally:
                    own.stop()

    def test_it_works_in_the_documents_folder_when_one_is_named_else_at_home(self):
        home = scratch_folder(self)
        documents = os.path.join(home, "Documents")
        os.mkdir(documents)
        for named, folder in [(documents, documents), (os.path.join(home, "gone"), home), ("", home)]:
            with self.subTest(named=named), WindowRun(server, home, env={"XDG_DOCUMENTS_DIR": named}) as w:
                w.wait_window()
                w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
                self.assertEqual(os.readlink("/proc/%d/cwd" % w.proc.pid), folder)
                self.assertTrue(w.title().endswith("go to " + folder), w.title())
                w.close()
                self.assertEqual(w.wait_exit(), -signal.SIGHUP)

    def test_forms_typed_on_the_desktop_write_the_bytes_the_terminal_writes(self):
        answers = {
            "3": ["THE GRID", "\r", "OPERATOR", "\r", "5551234567", "\r", "\r", "HOMEBREW", "\r",
                  "NEW MENU SET", "\r", "\r", "\r"],
            "1": ["M\u00fcller", "\r", "BAD", "\b", "\b", "D", "\r", "5551234567", "\r"] +
                 [part for i in range(13) for part in ("a%d" % i, "\r")],
        }
        files = ["zyph_bbs.req", "Zyph_mem.APP"]
        terminal_keys = {"\r": b"\r", "\b": "backspace"}
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send(["n", " "])
            for choice, parts in answers.items():
                s.wait_text(16, 14, "[ 1 ]  member application")
                s.send(choice)
                s.pump(0.3)
                for part in parts:
                    s.send(terminal_keys.get(part, part.encode("utf-8")), pause=0.03)
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            native = {name: read_bytes(os.path.join(s.folder, name)) for name in files}

        home = scratch_folder(self)
        window_keys = {"\r": "Return", "\b": "BackSpace"}
        with WindowRun(server, home) as w:
            w.wait_window()
            to_menu(w)
            for choice, parts in answers.items():
                w.wait_for_screen("2-menu.xb")
                w.type(choice)
                time.sleep(0.3)
                for part in parts:
                    if part in window_keys:
                        w.key(window_keys[part])
                    else:
                        w.type(part)
            w.wait_for_screen("2-menu.xb")
            w.type("x")
            # The closing screen stays until it has been read; a key then closes the window.
            w.wait_for_screen("6-closing.xb", skip={(0, 24), (1, 24)})
            self.assertIn("ended", w.title())
            self.assertIsNone(w.proc.poll())
            w.key("space")
            self.assertEqual(w.wait_exit(), 0)
            for name in files:
                self.assertEqual(read_bytes(os.path.join(home, name)), native[name], name)
        self.assertEqual(len(native["zyph_bbs.req"]), 200)

    def test_closing_the_window_or_a_hang_up_keeps_every_answer_ended_with_enter(self):
        cases = [
            ("the window closed", lambda w: w.close(), -signal.SIGHUP),
            ("sighup", lambda w: w.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
            ("sigterm", lambda w: w.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
        ]
        for how, action, code in cases:
            with self.subTest(how=how):
                home = scratch_folder(self)
                with WindowRun(server, home) as w:
                    w.wait_window()
                    to_menu(w)
                    three_fields_ended(w)
                    w.wait_for_screen("5-request-form.xb", skip={(c, r) for c in range(26, 50) for r in range(7, 11)})
                    path = os.path.join(home, "zyph_bbs.req")
                    time.sleep(0.3)
                    self.assertEqual(read_bytes(path), b"")  # all of it still in the buffer
                    action(w)
                    self.assertEqual(w.wait_exit(), code)
                    self.assertEqual(read_bytes(path), THREE_LINES)

    def test_ctrl_c_shows_its_mark_and_ends_with_255_once_read(self):
        home = scratch_folder(self)
        with WindowRun(server, home) as w:
            w.wait_window()
            to_menu(w)
            w.key("ctrl+c")
            deadline = time.monotonic() + 5
            while "ended" not in w.title() and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIn("ended", w.title())
            w.close()
            self.assertEqual(w.wait_exit(), 255)

    def test_mid_fade_every_colour_is_its_dac_level_as_the_vga_shows_it(self):
        # A busy machine takes few shots of one 768 ms fade: the closing screen is faded in
        # again by new runs until three levels between black and full have been checked.
        levels = set()
        for _ in range(3):
            home = scratch_folder(self)
            with WindowRun(server, home) as w:
                w.wait_window()
                to_menu(w)
                w.type("x")  # the closing screen: shown at black, then faded in at 12 ms a step
                shots = []
                deadline = time.monotonic() + 1.5
                while time.monotonic() < deadline:
                    shots.append(w.shot())
                # After the menu's last pictures, each one the closing screen at a level of
                # the fade; aside, the cell where the closing screen leaves the cursor blinking.
                picture = [(lambda x, y, shot=shot: desktop.dot(shot, x, y), desktop.picture_rgb(shot)) for shot in shots]
                while vga.shows(picture[0][0], "2-menu.xb", rgb=picture[0][1]):
                    picture.pop(0)
                for dot, rgb in picture:
                    levels.add(vga.fade_level(dot, "6-closing.xb", {(0, 0)}, levels, rgb=rgb))
                w.close()
            if len(levels - {0, 63}) >= 3:
                break
        self.assertGreaterEqual(len(levels - {0, 63}), 3, sorted(levels))

    def test_alt_enter_fills_the_screen_and_gives_the_window_back(self):
        home = scratch_folder(self)
        with WindowRun(server, home) as w:
            w.wait_window()
            w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            w.key("alt+Return")
            wait_width(w, 1024)
            # The whole screen, the picture at one whole step in the middle, black around it.
            shot = w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            self.assertEqual((shot.width, shot.height), (1024, 768))
            self.assertEqual(desktop.picture_rect(1024, 768), (152, 114, 720, 540))
            self.assertEqual({shot.rgb(x, y) for x, y in [(10, 10), (151, 400), (900, 700), (500, 113)]},
                             {(0, 0, 0)})
            w.key("alt+Return")
            wait_width(w, 720)
            shot = w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            self.assertEqual((shot.width, shot.height), (720, 540))
            w.close()
            self.assertEqual(w.wait_exit(), -signal.SIGHUP)


def png_pixels(path):
    """The RGB pixels of an 8-bit RGB PNG with unfiltered rows, as the icon tool writes."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, size = 8, b"", None
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8]) + tuple(body[8:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = size
    assert (depth, colour) == (8, 2), size
    raw = zlib.decompress(idat)
    rows = [raw[y * (width * 3 + 1):(y + 1) * (width * 3 + 1)] for y in range(height)]
    assert all(row[0] == 0 for row in rows)
    return width, height, {tuple(row[1 + x * 3:4 + x * 3]) for row in rows for x in range(width)}


class Installed(unittest.TestCase):
    def test_an_installed_program_opens_its_window_and_the_menu_has_its_entry_and_icon(self):
        prefix = scratch_folder(self)
        build = os.path.dirname(desktop.ZYPHGEN)
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        entry = os.path.join(prefix, "share", "applications", "zyphgen.desktop")
        with open(entry) as f:
            text = f.read()
        self.assertIn("Name=Zyph application generator\n", text)
        self.assertIn("Terminal=false\n", text)
        self.assertIn("Icon=zyphgen\n", text)
        for size in (48, 128, 256):
            icon = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "zyphgen.png")
            width, height, colours = png_pixels(icon)
            self.assertEqual((width, height), (size, size))
            # The logo's own colours: its bright yellow and its reds, on black.
            self.assertIn(vga.colour(14), colours)
            self.assertIn((0, 0, 0), colours)
            self.assertGreater(len(colours), 8)

        backend = os.path.join(prefix, "lib", "zyphgen", "zyphgen-window.so")
        home = scratch_folder(self)
        with WindowRun(server, home, argv=[os.path.join(prefix, "bin", "zyphgen")]) as w:
            w.wait_window()
            w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            with open("/proc/%d/maps" % w.proc.pid) as f:
                self.assertIn(backend, f.read())
            w.close()
            self.assertEqual(w.wait_exit(), -signal.SIGHUP)


class NotFromADesktop(unittest.TestCase):
    def run_plain(self, env, stdin=subprocess.DEVNULL):
        folder = scratch_folder(self)
        full_env = {"PATH": "/usr/bin:/bin", "HOME": folder, "TERM": "dumb", "SDL_AUDIODRIVER": "dummy"}
        full_env.update(env)
        start = time.monotonic()
        proc = subprocess.run([desktop.ZYPHGEN], stdin=stdin, capture_output=True, cwd=folder, env=full_env,
                              timeout=10)
        return proc, time.monotonic() - start, folder

    def test_a_display_that_gives_no_window_ends_at_once_saying_why(self):
        # SDL's drivers that draw where nobody sees count as no window too.
        for env in [{"DISPLAY": ":4095"}] + [{"DISPLAY": server.display, "SDL_VIDEODRIVER": driver}
                                             for driver in ("dummy", "offscreen", "evdev")]:
            with self.subTest(env=env):
                proc, elapsed, folder = self.run_plain(env)
                self.assertLess(elapsed, 3.0)
                self.assertEqual(proc.returncode, -signal.SIGHUP)
                self.assertIn(b"no window could be opened", proc.stderr)
                self.assertEqual(os.listdir(folder), [])

    def test_a_pipe_or_a_terminal_keeps_the_terminal_with_a_display_there(self):
        proc, elapsed, folder = self.run_plain({"DISPLAY": server.display}, stdin=subprocess.PIPE)
        self.assertEqual(proc.returncode, -signal.SIGHUP)
        self.assertIn(b"the terminal has gone", proc.stderr)
        self.assertNotIn(b"window", proc.stderr)
        with Session(env={"DISPLAY": server.display}) as s:
            s.wait_text(26, 5, "want some muzic :")
            self.assertEqual(mapped(s.proc.pid, "libSDL2", "libX11", "zyphgen-window"), [])
            s.send("ctrl-c")
            self.assertEqual(s.wait_exit(), 255)


if __name__ == "__main__":
    unittest.main()
