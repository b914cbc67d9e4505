"""zyphgen in real terminals on an X server of its own (Xvfb), run from a shell as a person
runs it and typed at with xdotool: in xterm, read back through xterm's own screen dump
(dump-html), which gives each cell's character and colours as xterm shows them; in mlterm,
through what the shell finds after the run. Each is skipped where its terminal, Xvfb or
xdotool is missing."""

import glob
import html
import os
import re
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
    in `folder`, typed at with xdotool."""

    def __init__(self, server, folder, argv, command):
        self.folder = folder
        self.env = dict(os.environ, DISPLAY=server.display, LANG="C.UTF-8")
        for name in ("COLORTERM", "LC_ALL", "LC_CTYPE", "TERM"):
            self.env.pop(name, None)
        with open(os.path.join(folder, "terminal.log"), "wb") as log:
            self.process = subprocess.Popen([*argv, "sh", "-c", command], cwd=folder, env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.window = self.wait_window()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def wait_window(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid)).split()
            if ids:
                # No window manager gives it the focus: typed keys go where the focus is.
                self.xdotool("windowfocus", "--sync", ids[-1])
                return ids[-1]
            time.sleep(0.1)
        with open(os.path.join(self.folder, "terminal.log"), errors="replace") as f:
            raise AssertionError("the terminal showed no window (it %s; windows there: %s): %s" % (
                "ended with %s" % self.process.returncode if self.process.poll() is not None else "runs",
                self.xdotool("search", "--name", "").split(), f.read()))

    def type(self, text):
        self.xdotool("type", "--delay", "40", "--", text)

    def key(self, name):
        self.xdotool("key", name)

    def close(self):
        self.process.kill()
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
