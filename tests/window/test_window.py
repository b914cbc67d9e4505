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
from support import xwindow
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


def root_window(display):
    out = subprocess.run(["xwininfo", "-root", "-display", display], capture_output=True, text=True).stdout
    return int(out.split("Window id: ")[1].split()[0], 16)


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
            # Another client destroys the window: Xlib's own handler would end the run with exit 1.
            ("the window destroyed by another client", lambda w: w.xdotool("windowclose", str(w.window)),
             -signal.SIGHUP),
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
                    _, err = w.proc.communicate(timeout=10)
                    self.assertNotIn(b"X Error", err)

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


class SizedForTheDesktop(unittest.TestCase):
    def test_the_window_and_its_frame_open_inside_the_work_area_at_the_largest_step(self):
        # A 1920 x 1080 screen with a panel: two steps (1080 lines) do not fit with a frame.
        for screen, panel, step in [((1920, 1080), 40, 1), ((1920, 1200), 0, 2)]:
            with self.subTest(screen=screen, panel=panel):
                own = XServer("%dx%d" % screen)
                bar = xwindow.Panel(own.display, screen[0], screen[1], panel) if panel else None
                try:
                    work = (0, 0, screen[0], screen[1] - panel)
                    deadline = time.monotonic() + 10
                    while xwindow.cardinals(own.display, root_window(own.display), "_NET_WORKAREA")[:4] != list(work):
                        self.assertLess(time.monotonic(), deadline, "the window manager kept no room for the panel")
                        time.sleep(0.05)
                    with WindowRun(own, scratch_folder(self)) as w:
                        w.wait_window()
                        w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
                        x, y, width, height = xwindow.root_geometry(own.display, w.window)
                        self.assertEqual((width, height), (720 * step, 540 * step))
                        left, right, top, bottom = xwindow.cardinals(own.display, w.window, "_NET_FRAME_EXTENTS")
                        self.assertGreater(top, 0)  # a frame there is, with its title bar
                        self.assertGreaterEqual(x - left, work[0])
                        self.assertGreaterEqual(y - top, work[1])
                        self.assertLessEqual(x + width + right, work[2])
                        self.assertLessEqual(y + height + bottom, work[3])
                        w.proc.send_signal(signal.SIGHUP)
                        self.assertEqual(w.wait_exit(), -signal.SIGHUP)
                finally:
                    if bar:
                        bar.close()
                    own.stop()

    def test_the_window_icon_is_the_menu_entrys_picture(self):
        folder = scratch_folder(self)
        subprocess.run([os.path.join(os.path.dirname(desktop.ZYPHGEN), "packaging", "zyph_make_icon"), folder, "64"],
                       check=True)
        size, _, menu_colours = png_pixels(os.path.join(folder, "zyphgen-64.png"))
        with WindowRun(server, scratch_folder(self)) as w:
            w.wait_window()
            icon = xwindow.cardinals(server.display, w.window, "_NET_WM_ICON")
            w.proc.send_signal(signal.SIGHUP)
            w.wait_exit()
        self.assertEqual(icon[:2], [64, 64])
        pixels = [(p >> 16 & 255, p >> 8 & 255, p & 255) for p in icon[2:2 + 64 * 64]]
        self.assertEqual(set(pixels), menu_colours)
        self.assertIn(vga.colour(14), set(pixels))

    def test_a_window_smaller_than_one_step_shows_every_dot_at_one_pixel_centred(self):
        with WindowRun(server, scratch_folder(self)) as w:
            w.wait_window()
            w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
            w.xdotool("windowsize", "--sync", str(w.window), "500", "375")
            deadline = time.monotonic() + 10
            cells = vga.screen_image("0-music-prompt.xb")
            while True:
                shot = w.shot()
                wrong = None
                if (shot.width, shot.height) == (500, 375):
                    left, top = -110, -12  # (500 - 720) / 2 and (375 - 400) / 2, towards zero
                    for i, (ch, attribute) in enumerate(cells):
                        column, row = i % 80, i // 80
                        x0, y0 = left + column * 9, top + row * 16
                        if x0 < 0 or y0 < 0 or x0 + 9 > 500 or y0 + 16 > 375 or (column, row) == PROMPT_CURSOR:
                            continue
                        expected = vga.cell_pixels(ch, attribute)
                        if any(shot.rgb(x0 + x, y0 + line) != expected[line][x] for line in range(16) for x in range(9)):
                            wrong = (column, row)
                            break
                    if wrong is None:
                        break
                self.assertLess(time.monotonic(), deadline, "at %dx%d, the cell at %s differs"
                                % (shot.width, shot.height, wrong))
                time.sleep(0.1)
            w.close()
            self.assertEqual(w.wait_exit(), -signal.SIGHUP)


@needs("weston", "Xwayland")
class OnWayland(unittest.TestCase):
    """A Wayland session: weston (its kiosk shell, software rendering), Xwayland beside it."""

    @classmethod
    def setUpClass(cls):
        # Room around weston's window for the pointer, where weston does not draw it.
        cls.server = XServer("1600x1200")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_the_window_is_a_wayland_window_crisp_at_each_whole_scale_and_without_gl(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                weston = desktop.Weston(self.server, scale=scale)
                try:
                    home = scratch_folder(self)
                    with desktop.WaylandRun(weston, home) as w:
                        w.wait_window()
                        # Every dot of the picture as the VGA draws it, at scale x scale pixels.
                        shot = w.wait_for_screen("0-music-prompt.xb", skip={PROMPT_CURSOR})
                        self.assertEqual((shot.width, shot.height), (720 * scale, 540 * scale))
                        # Between the dots' middles too: no colour but the picture's six (a
                        # compositor's enlarging would blend them), the pointer's corner aside.
                        colours = {shot.rgb(x, y) for x in range(0, shot.width) for y in range(0, shot.height, 2)
                                   if x >= 30 * scale or y >= 45 * scale}
                        self.assertEqual(len(colours), 6, sorted(colours))
                        # Its one display connection is Wayland's, not Xwayland's.
                        self.assertEqual(w.socket_peers() & {weston.path}, {weston.path})
                        self.assertFalse(any("X11-unix" in peer for peer in w.socket_peers()), w.socket_peers())
                        self.assertEqual(mapped(w.proc.pid, *GL_DRIVERS), [])
                        self.assertEqual(len(cursor_looks(w, *PROMPT_CURSOR)), 2)
                        w.proc.send_signal(signal.SIGHUP)
                        self.assertEqual(w.wait_exit(), -signal.SIGHUP)
                finally:
                    weston.stop()

    def test_a_form_typed_on_wayland_is_the_bytes_typed_and_a_killed_compositor_keeps_them(self):
        weston = desktop.Weston(self.server)
        try:
            home = scratch_folder(self)
            with desktop.WaylandRun(weston, home) as w:
                w.wait_window()
                to_menu(w)
                three_fields_ended(w)
                w.wait_for_screen("5-request-form.xb", skip={(c, r) for c in range(26, 50) for r in range(7, 11)})
                weston.proc.kill()
                self.assertEqual(w.wait_exit(), -signal.SIGHUP)
                self.assertEqual(read_bytes(os.path.join(home, "zyph_bbs.req")), THREE_LINES)
        finally:
            weston.stop()

    def test_a_compositor_with_no_seat_gets_the_programs_message_not_a_crash(self):
        weston = desktop.Weston(self.server, seat=False)
        try:
            for env, named in [({}, []), ({"DISPLAY": ":4095"}, [b"the X display :4095"])]:
                with self.subTest(env=env):
                    home = scratch_folder(self)
                    run_env = {"PATH": "/usr/bin:/bin", "HOME": home, "SDL_AUDIODRIVER": "dummy", **weston.env(), **env}
                    proc = subprocess.run([desktop.ZYPHGEN], stdin=subprocess.DEVNULL, capture_output=True, cwd=home,
                                          env=run_env, timeout=10)
                    self.assertEqual(proc.returncode, -signal.SIGHUP, proc.stderr)
                    self.assertIn(b"no window could be opened", proc.stderr)
                    self.assertIn(("the Wayland display %s has no seat" % weston.socket).encode(), proc.stderr)
                    for name in named:
                        self.assertIn(name, proc.stderr)
                    self.assertEqual(os.listdir(home), [])
        finally:
            weston.stop()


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
        # SDL's drivers that draw where nobody sees count as no window too. Each display is
        # named, with what is wrong with it.
        cases = [({"DISPLAY": ":4095"}, b"the X display :4095 cannot be reached"),
                 ({"WAYLAND_DISPLAY": "zyphgen-none", "DISPLAY": ":4095"},
                  b"the Wayland display zyphgen-none cannot be reached")]
        cases += [({"DISPLAY": server.display, "SDL_VIDEODRIVER": driver},
                   b"SDL's video driver %s shows no window" % driver.encode()) for driver in ("dummy", "offscreen", "evdev")]
        for env, why in cases:
            with self.subTest(env=env):
                proc, elapsed, folder = self.run_plain(env)
                self.assertLess(elapsed, 3.0)
                self.assertEqual(proc.returncode, -signal.SIGHUP)
                self.assertIn(b"no window could be opened", proc.stderr)
                self.assertIn(why, proc.stderr)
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
