"""zyphgen in real terminals on an X server of its own (Xvfb), run from a shell as a person
runs it and typed at with xdotool: in xterm, read back through xterm's own screen dump
(dump-html), which gives each cell's character and colours as xterm shows them; in the
others (rxvt-unicode, st, zutty, alacritty, xfce4-terminal, pterm, mlterm), under Openbox,
by photographing the window with xwd and counting the colours it shows. Each is skipped
where its terminal, Xvfb, xdotool, Openbox or xwd is missing."""

import collections
import glob
import html
import os
import re
import struct
import subprocess
import time
import unittest

from support.clients import needs
from support.harness import ZYPHGEN, read_bytes, scratch_folder
from support.vga import vga_hex
from support.xserver import XServer

TOOLS = ("Xvfb", "xdotool")
DUMP_KEY = "F12"
# A dump's text runs: each span's colours, then its characters.
SPAN = re.compile(r"<span class='[^']*' style='color: rgb\(([^)]*)\); background: rgb\(([^)]*)\)'>(.*?)</span>", re.S)
XTERM_RED = "cd0000"  # xterm's own palette entry 1, which the run must leave as it found it


def percent_hex(text):
    return "".join("%02x" % round(float(v.strip().rstrip("%")) * 255 / 100) for v in text.split(","))


def read_dump(path):
    """A dump as rows of (character, foreground, background)."""
    with open(path, encoding="utf-8") as f:
        page = f.read()
    body = page[page.index("<pre>") + 5:page.index("</pre>")]
    rows, at = [[]], 0
    for m in SPAN.finditer(body):
        rows.extend([] for _ in range(body.count("\n", at, m.start())))
        # The dump writes every blank as a no-break space.
        for i, part in enumerate(html.unescape(m.group(3)).replace("\xa0", " ").split("\n")):
            if i:
                rows.append([])
            rows[-1].extend((ch, percent_hex(m.group(1)), percent_hex(m.group(2))) for ch in part)
        at = m.end()
    return rows


class Terminal:
    """A terminal program (`argv`, then the command's own argv) running `command` in a shell
    in `folder`, typed at with xdotool. Its window is found by the program's process, or by
    `window_class` where the program hands the window to another process (xfce4-terminal
    under its own D-Bus session)."""

    def __init__(self, server, folder, argv, command, window_class=None):
        self.folder = folder
        self.display = server.display
        self.env = dict(os.environ, DISPLAY=server.display, LANG="C.UTF-8")
        for name in ("COLORTERM", "LC_ALL", "LC_CTYPE", "TERM"):
            self.env.pop(name, None)
        # Mesa's software GL for the terminals that draw through GL (alacritty, zutty).
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        with open(os.path.join(folder, "terminal.log"), "wb") as log:
            self.process = subprocess.Popen([*argv, "sh", "-c", command], cwd=folder, env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        self.window_class = window_class
        self.window = self.wait_window()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def wait_window(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.window_class:
                ids = self.xdotool("search", "--onlyvisible", "--class", self.window_class).split()
            else:
                ids = self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid)).split()
            if ids:
                # The largest is the screen's: some terminals (mlterm) map a scroll bar of
                # its own beside it.
                ids.sort(key=self.area)
                # No window manager gives it the focus: typed keys go where the focus is.
                self.xdotool("windowfocus", "--sync", ids[-1])
                return ids[-1]
            time.sleep(0.1)
        with open(os.path.join(self.folder, "terminal.log"), errors="replace") as f:
            raise AssertionError("the terminal showed no window (it %s; windows there: %s): %s" % (
                "ended with %s" % self.process.returncode if self.process.poll() is not None else "runs",
                self.xdotool("search", "--name", "").split(), f.read()))

    def area(self, window):
        size = dict(line.split("=", 1) for line in
                    self.xdotool("getwindowgeometry", "--shell", window).split() if "=" in line)
        return int(size.get("WIDTH", 0)) * int(size.get("HEIGHT", 0))

    def type(self, text):
        self.xdotool("type", "--delay", "40", "--", text)

    def key(self, name):
        self.xdotool("key", name)

    def colours(self, rows=(0, 1)):
        """How many pixels of each colour ("rrggbb") the window shows now, by xwd; `rows`:
        the part of the window's height to count, as fractions from its top."""
        data = subprocess.run(["xwd", "-id", self.window, "-silent", "-display", self.display],
                              check=True, capture_output=True, timeout=20).stdout
        header = struct.unpack(">25I", data[:100])
        size, width, height, little = header[0], header[4], header[5], header[7] == 0
        bits, stride, entries = header[11], header[12], header[19]
        if header[2] != 2 or bits not in (24, 32):  # Xvfb's 24-bit depth, in 32-bit pixels
            raise AssertionError("unexpected xwd format %d, %d bits" % (header[2], bits))
        pixels = data[size + entries * 12:]
        # The colour's three bytes alone: the fourth is not always zero (mlterm).
        at = 0 if little else 1
        counts = collections.Counter(pixels[y * stride + x * 4 + at:y * stride + x * 4 + at + 3]
                                     for y in range(int(height * rows[0]), int(height * rows[1]))
                                     for x in range(width))
        return {"%02x%02x%02x" % ((p[2], p[1], p[0]) if little else tuple(p)): n for p, n in counts.items()}

    def close(self):
        # The whole session: xfce4-terminal runs under dbus-run-session, which starts the
        # D-Bus daemon beside it.
        try:
            os.killpg(self.process.pid, 9)
        except ProcessLookupError:
            pass
        self.process.wait(10)


class Xterm(Terminal):
    """An xterm, which dumps its screen into the folder at F12."""

    def __init__(self, server, folder, command):
        super().__init__(server, folder, ["xterm", "-geometry", "80x25", "-xrm",
                                          "XTerm*VT100.translations: #override <Key>%s: dump-html()" % DUMP_KEY,
                                          "-e"], command)

    def screen(self):
        """The screen as xterm holds it now."""
        for old in glob.glob(os.path.join(self.folder, "xterm.*.xhtml")):
            os.remove(old)
        self.key(DUMP_KEY)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            dumps = glob.glob(os.path.join(self.folder, "xterm.*.xhtml"))
            # Read once written whole: a busy xterm may still be writing it.
            if dumps and b"</html>" in read_bytes(dumps[0]):
                return read_dump(dumps[0])
            time.sleep(0.05)
        raise AssertionError("xterm wrote no whole screen dump")

    def wait_text(self, column, row, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            cells = rows[row - 1][column - 1:column - 1 + len(text)] if row <= len(rows) else []
            if "".join(c[0] for c in cells) == text:
                return rows
            if time.monotonic() > deadline:
                seen = "\n".join("".join(c[0] for c in r) for r in rows)
                raise AssertionError("no %r at %d,%d; the screen:\n%s" % (text, column, row, seen))
            time.sleep(0.2)


class OnAnXServer(unittest.TestCase):
    def setUp(self):
        self.server = XServer()
        self.addCleanup(self.server.stop)
        self.folder = scratch_folder(self)


@needs("xterm", *TOOLS)
class InXterm(OnAnXServer):
    def test_a_form_typed_in_xterm_is_the_byte_exact_file_and_the_shell_gets_its_terminal_back(self):
        # After the run, the shell's own output: the exit code, and a red of xterm's palette.
        command = "%s; echo exit=$?; printf '\\033[31mR\\033[0m\\n'; exec sleep 60" % ZYPHGEN
        x = Xterm(self.server, self.folder, command)
        self.addCleanup(x.close)
        x.wait_text(26, 5, "want some muzic :")
        # Nothing the terminal answered to the start-up questions is taken for a key.
        time.sleep(2)
        x.wait_text(26, 5, "want some muzic :", timeout=0)
        x.type("n")
        time.sleep(0.3)
        x.type(" ")
        x.wait_text(16, 14, "[ 1 ]  member application")
        # The menu, its fade-in over, in the DAC's own colours through the palette xterm let
        # us set.
        menu_colours = [vga_hex(2), vga_hex(10), vga_hex(8)]
        deadline = time.monotonic() + 5
        while (seen := [x.screen()[13][c][1] for c in (17, 15, 19)]) != menu_colours and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(seen, menu_colours)
        # Its second row one glyph 80 times: drawn from one and a repeat (REP) of it.
        self.assertEqual("".join(c[0] for c in x.screen()[1]), "\u2580" * 80)
        x.type("3")
        x.wait_text(13, 8, "BBS Name    :")
        for answer in ["THE GRID", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""]:
            # Enter as its key: xdotool types "\n" as Linefeed, which xterm sends as Ctrl+J.
            if answer:
                x.type(answer)
            x.key("Return")
        x.wait_text(16, 14, "[ 1 ]  member application")
        x.type("x")
        x.wait_text(1, 1, "exit=0")
        after = x.wait_text(1, 2, "R")  # the shell's next line drawn too, not only its first
        # The closing screen stays; the shell writes from its corner with nothing stray
        # (no cursor-style "q", no answer to a request) before or after.
        self.assertEqual("".join(c[0] for c in after[0][:8]), "exit=0tz")
        self.assertEqual(after[1][0][0], "R")
        self.assertEqual(after[1][0][1], XTERM_RED)
        self.assertEqual("".join(c[0] for c in after[1][1:]).strip(), "")
        data = read_bytes(os.path.join(self.folder, "zyph_bbs.req"))
        self.assertEqual(len(data), 200)
        lines = data.split(b"\r\n")
        self.assertEqual(lines[0], b" zyph  [ReQueSTS]")
        self.assertEqual(lines[2], b"bbs name       : THE GRID")
        self.assertEqual(lines[6], b"bbs program    : HOMEBREW")


def needs_all(*programs, package):
    """A terminal photographed under Openbox; `package` as support.clients.needs takes it."""
    return needs(*programs, *TOOLS, "openbox", "xwd", package=package)


# The menu's colours as the DAC gives them: its entries' green and bright green, and the
# dark grey of their brackets.
MENU_COLOURS = {vga_hex(2): "green", vga_hex(10): "bright green", vga_hex(8): "dark grey"}
# What the shell prints after the run: red, as text and as eight cells' background (solid
# whatever the font), in the terminal's own palette entry 1.
AFTER_RUN = "printf '\\033[31mred \\033[41m        \\033[0m\\n'"
ANSWERS = ["THE GRID", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""]


def reds(colours):
    """Pixels of any strong red: the intro's big red in whatever colours the terminal gives it."""
    return sum(n for c, n in colours.items()
               if int(c[0:2], 16) >= 0x90 and int(c[2:4], 16) < 0x40 and int(c[4:6], 16) < 0x40)


class Walk:
    """The walk a person takes in one terminal, under Openbox (which gives the new window the
    focus): the music prompt, the menu, the request form, out with x, and the shell's next
    output. A subclass names the terminal: `argv` (ending in the option that takes the
    command) and `window_class` where the window is not the program's own process's. The
    terminal's own red (its palette entry 1, which differs between terminals and between
    releases of one) is read from its window before the run, to be found again after it."""

    argv, window_class = None, None

    def start(self):
        wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.server.display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(wm.wait, 10)
        self.addCleanup(wm.kill)
        time.sleep(0.5)  # it has the screen before the window comes
        # Before the run, once told to, the shell fills the screen's top half with red's
        # background, then clears the screen for the run.
        command = ("until [ -e look ]; do sleep 0.05; done; printf '\\033[H\\033[41m%%960s\\033[0m' ''; "
                   "until [ -e go ]; do sleep 0.05; done; printf '\\033[H\\033[2J'; "
                   "touch started; %s; echo exit=$? > exit.txt; %s; exec sleep 120" % (ZYPHGEN, AFTER_RUN))
        t = Terminal(self.server, self.folder, self.argv, command, self.window_class)
        self.addCleanup(t.close)
        self.red = self.own_red(t)
        self.touch("go")
        self.wait_file("started", 20)
        return t

    def own_red(self, t, timeout=20):
        """The terminal's red as it shows it: the colour most of the window's top half has
        once the shell has filled it, where the bottom half is another (the terminal's
        background), in two photographs running (a window not yet drawn is one colour)."""
        self.touch("look")
        deadline = time.monotonic() + timeout
        last = None
        while True:
            top, bottom = (max(part.items(), key=lambda kv: kv[1])[0]
                           for part in (t.colours((0, 0.4)), t.colours((0.6, 1))))
            if top != bottom and top == last:
                return top
            last = top if top != bottom else None
            if time.monotonic() > deadline:
                raise AssertionError("the shell's red never filled the window's top (%s there, %s below)"
                                     % (top, bottom))
            time.sleep(0.2)

    def touch(self, name):
        with open(os.path.join(self.folder, name), "w"):
            pass

    def wait_file(self, name, timeout):
        path = os.path.join(self.folder, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError("no %s after %g s" % (name, timeout))
            time.sleep(0.05)
        return path

    def wait_colours(self, t, wanted, timeout):
        """The window's colours once `wanted` (colours as keys) each cover a cell's worth, or
        as they are when `timeout` is over."""
        deadline = time.monotonic() + timeout
        while True:
            seen = t.colours()
            if not self.missing(seen, wanted) or time.monotonic() > deadline:
                return seen
            time.sleep(0.2)

    def missing(self, seen, wanted):
        """Those of `wanted` the window does not show: under a cell's worth of pixels, or
        fewer than a colour close to it (the terminal's own, or a fade's step, of which
        the font's edges give a few pixels of the wanted one)."""
        def shown(c):
            rgb = [int(c[i:i + 2], 16) for i in (0, 2, 4)]
            near = max((n for o, n in seen.items() if o != c and
                        all(abs(int(o[i * 2:i * 2 + 2], 16) - rgb[i]) <= 0x20 for i in range(3))), default=0)
            return seen.get(c, 0) >= 50 and seen.get(c, 0) > near
        return {name: seen.get(c, 0) for c, name in wanted.items() if not shown(c)}

    def test_the_prompt_waits_the_menu_is_the_dacs_the_form_exact_the_shell_in_its_own_colours(self):
        t = self.start()
        # The start-up questions are over within 2 seconds; the prompt (white through greys,
        # no red) still shows with nothing typed. Answered by a stray key, the intro's red
        # would be there.
        time.sleep(4)
        at_prompt = t.colours()
        with self.subTest("the music prompt waits for a key"):
            self.assertLess(reds(at_prompt), 500, "the intro's red shows with nothing typed")
        t.type("n")
        time.sleep(1)
        t.type(" ")
        menu = self.wait_colours(t, MENU_COLOURS, 8)
        with self.subTest("the menu in the DAC's colours"):
            self.assertEqual(self.missing(menu, MENU_COLOURS), {},
                             "the menu's colours not shown (pixels of each); the window's most common: %s"
                             % sorted(menu.items(), key=lambda kv: -kv[1])[:8])
        t.type("3")
        time.sleep(2.5)  # the form faded in
        for answer in ANSWERS:
            if answer:
                t.type(answer)
            t.key("Return")
            time.sleep(0.2)
        time.sleep(2.5)  # the menu again
        t.type("x")
        self.wait_file("exit.txt", 20)
        with self.subTest("the form's file exact"):
            data = read_bytes(os.path.join(self.folder, "zyph_bbs.req")) \
                if os.path.exists(os.path.join(self.folder, "zyph_bbs.req")) else b""
            lines = data.split(b"\r\n")
            self.assertEqual((len(data), lines[0], lines[2:7:4]),
                             (200, b" zyph  [ReQueSTS]", [b"bbs name       : THE GRID",
                                                         b"bbs program    : HOMEBREW"]), data)
        self.assertEqual(read_bytes(os.path.join(self.folder, "exit.txt")), b"exit=0\n")
        own = {self.red: "its own red"}
        after = self.wait_colours(t, own, 3)
        with self.subTest("the shell's red after the run in the terminal's own colours"):
            self.assertEqual(self.missing(after, own), {},
                             "the window's most common colours: %s" % sorted(after.items(), key=lambda kv: -kv[1])[:8])


@needs_all("xterm", package="xterm")
class InXtermWalk(Walk, OnAnXServer):
    # What the screen shows, beside what xterm's dump says it holds.
    argv = ["xterm", "-geometry", "80x25", "-e"]


@needs_all("urxvt", package="rxvt-unicode")
class InRxvtUnicode(Walk, OnAnXServer):
    argv = ["urxvt", "-geometry", "80x25", "-e"]


@needs_all("st", package="stterm")
class InSt(Walk, OnAnXServer):
    # Without antialiasing: st's thin letters (the menu's dark grey pattern) are otherwise
    # drawn in blends of their colour and the black, and hardly a dot shows the colour itself.
    argv = ["st", "-f", "monospace:pixelsize=16:antialias=false", "-g", "80x25", "-e"]


@needs_all("zutty", package="zutty")
class InZutty(Walk, OnAnXServer):
    # Its own default font is a bitmap font Debian does not bring along.
    argv = ["zutty", "-font", "DejaVuSansMono", "-geometry", "80x25", "-e"]


@needs_all("alacritty", package="alacritty")
class InAlacritty(Walk, OnAnXServer):
    argv = ["alacritty", "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e"]


@needs_all("xfce4-terminal", "dbus-run-session", package="xfce4-terminal")
class InXfce4Terminal(Walk, OnAnXServer):
    argv = ["dbus-run-session", "xfce4-terminal", "--disable-server", "--geometry", "80x25", "-x"]
    window_class = "xfce4-terminal"


@needs_all("pterm", package="pterm")
class InPterm(Walk, OnAnXServer):
    argv = ["pterm", "-geometry", "80x25", "-e"]


@needs_all("mlterm", package="mlterm")
class InMltermWalk(Walk, OnAnXServer):
    argv = ["mlterm", "-g", "80x25", "-e"]


@needs("mlterm", *TOOLS, package="mlterm")
class InMlterm(OnAnXServer):
    def test_the_shell_is_heard_after_the_run(self):
        # mlterm keeps reading a control string it takes for unfinished until the next
        # sequence: whatever the run leaves so swallows the shell's next output. The shell
        # writes one letter at a line's start after the run and asks where the cursor is:
        # the second column only if the letter was drawn.
        command = ("touch started; %s; echo exit=$? > exit.txt; stty raw -echo; printf '\\rM\\033[6n'; "
                   "timeout --foreground 2 dd bs=1 count=16 of=answer 2>/dev/null; stty sane; exec sleep 60") % ZYPHGEN
        t = Terminal(self.server, self.folder, ["mlterm", "-g", "80x25", "-e"], command)
        self.addCleanup(t.close)
        exit_file = os.path.join(self.folder, "exit.txt")
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(self.folder, "started")) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(1)  # the run has the terminal
        for key in ("n", " ", "x"):
            t.type(key)
            time.sleep(0.3)
        deadline = time.monotonic() + 15
        while not os.path.exists(os.path.join(self.folder, "answer")) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(2.5)  # the answer, or dd's time for it, is over
        self.assertEqual(read_bytes(exit_file), b"exit=0\n")
        self.assertRegex(read_bytes(os.path.join(self.folder, "answer")), rb"^\x1b\[\d+;2R$")


if __name__ == "__main__":
    unittest.main()
