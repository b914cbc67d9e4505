"""Runs build/zyphgen in a real pseudo-terminal and reads the screen back through pyte,
a terminal emulator, the way a person at an 80 x 25 terminal would see it."""

import fcntl
import os
import pty
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import termios
import time

import pyte

ZYPHGEN = os.environ.get("ZYPHGEN") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "zyphgen")

KEYS = {
    "enter": b"\r", "esc": b"\x1b", "ctrl-c": b"\x03", "backspace": b"\x7f",
    "up": b"\x1b[A", "down": b"\x1b[B", "right": b"\x1b[C", "left": b"\x1b[D",
    "pgdn": b"\x1b[6~", "pgup": b"\x1b[5~", "shift-f5": b"\x1b[15;2~",
    "alt-n": b"\x1bn", "alt-m": b"\x1bm",
}


class AnsweringScreen(pyte.Screen):
    """A pyte screen that answers the cursor-position request, as a terminal does."""

    def __init__(self, columns, lines, master):
        super().__init__(columns, lines)
        self.master = master
        self.bells = 0

    def write_process_input(self, data):
        os.write(self.master, data.encode())

    def bell(self, *args):
        self.bells += 1


class LinuxConsoleSgr:
    """Reads SGR as the Linux console does: 90-97 is bold on plus 30-37, and a later 30-37
    leaves the bold on; 100-107 are plain 40-47."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        mapped, i = [], 0
        while i < len(attrs):
            a = attrs[i]
            if a in (38, 48):  # an extended colour passes whole: its numbers are no SGRs
                span = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                mapped += attrs[i:i + span]
                i += span
                continue
            mapped += [1, a - 60] if 90 <= a <= 97 else [a - 60] if 100 <= a <= 107 else [a]
            i += 1
        super().select_graphic_rendition(*mapped, **kwargs)


class AnsiSysSgr:
    """Reads SGR as ANSI.SYS and the bulletin-board clients that follow it do: 0, 1, 4, 5, 7,
    8, 30-37 and 40-47, each number on its own; any other is ignored."""

    KNOWN = {0, 1, 4, 5, 7, 8} | set(range(30, 38)) | set(range(40, 48))

    def select_graphic_rendition(self, *attrs, **kwargs):
        known = [a for a in attrs if a in self.KNOWN]
        if known or not attrs:
            super().select_graphic_rendition(*known, **kwargs)


class XtermSgr:
    """Reads 90-97 as xterm does, the bright colours with no bold, named "bright<colour>";
    pyte's own reading turns bold on, which a later 30-37 would leave on."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        plain, bright, i = [], None, 0
        while i < len(attrs):
            a = attrs[i]
            if a in (38, 48):
                span = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                plain += attrs[i:i + span]
                i += span
                continue
            if 90 <= a <= 97:
                bright = a - 90
            else:
                plain.append(a)
                if 30 <= a <= 39 or a == 0:
                    bright = None
            i += 1
        if plain or not attrs:
            super().select_graphic_rendition(*plain, **kwargs)
        if bright is not None:
            self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + SGR_NAMES[bright])


SGR_DIALECTS = {"linux": LinuxConsoleSgr, "ansi.sys": AnsiSysSgr, "xterm": XtermSgr}

# pyte's names of the eight SGR colours, and the PC colour each stands for.
SGR_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
PC_OF_SGR = [0, 4, 2, 6, 1, 5, 3, 7]


class Cp437Stream(pyte.Stream):
    """The far side of a bulletin-board door: every byte is a CP437 glyph or an ASCII
    control, as an ANSI-BBS client reads the stream."""

    def feed(self, data):
        super().feed(bytes(data).decode("cp437"))


class LinuxConsoleStream(pyte.ByteStream):
    """The Linux console's own palette sequences, which pyte does not know: ESC ] P n rrggbb
    sets entry n, ESC ] R resets them all. They are taken out of the stream here and kept,
    in order, in `palette_writes`."""

    PALETTE = re.compile(rb"\x1b\]P([0-9a-fA-F])([0-9a-fA-F]{6})|\x1b\]R")

    def __init__(self, screen):
        super().__init__(screen)
        self.palette_writes = []
        self.held = b""

    def feed(self, data):
        data = self.held + bytes(data)
        # A sequence cut at the end of a read waits for the rest.
        cut = data.rfind(b"\x1b]")
        if cut != -1 and len(data) - cut < 10 and not data[cut:].startswith(b"\x1b]R"):
            self.held, data = data[cut:], data[:cut]
        else:
            self.held = b""
        def keep(m):
            self.palette_writes.append((int(m.group(1), 16), m.group(2).decode()) if m.group(1) else "reset")
            return b""
        super().feed(self.PALETTE.sub(keep, data))


# What terminals say of themselves, as they answer the start-up probe: XTVERSION, the
# secondary and the primary device attributes. None for an answer the terminal never gives.
# "repeats": it takes REP (CSI n b).
IDENTITIES = {
    "xterm": {"version": "XTerm(388)", "secondary": "41;388;0", "primary": "?64;1;2;6;9;15;18;21;22",
              "cursor": 2, "repeats": True},
    "vte": {"version": None, "secondary": "65;7600;1", "primary": "?65;1;9", "repeats": True},
    "konsole": {"version": None, "secondary": "1;115;0", "primary": "?62;1;4"},
    # SyncTERM (its CTerm documentation): its emulation's name and revision as the primary
    # attributes, nothing else.
    "syncterm": {"version": None, "secondary": None, "primary": "=67;84;101;114;109;316"},
}


class RepeatsScreen:
    """REP as the terminals that take it: the glyph drawn last, so many times more."""

    last_glyph = ""

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_glyph = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last_glyph:
            super().draw(self.last_glyph * max(count, 1))


class RepeatingByteStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


class AnsweringStream:
    """The answers of a terminal that names itself (IDENTITIES) and, with `palette`, has a
    palette of 16 that OSC 4 sets and OSC 104 resets, kept in `palette` as SGR index to
    "rrggbb". The requests are taken out of the bytes before `inner` (a pyte stream) sees
    them, and answered in turn with those it answers itself (the cursor report)."""

    REQUEST = re.compile(rb"\x1b\[>0q|\x1b\[>c|\x1b\[c|\x1b\]4;(?P<query>[0-9]+);\?\x1b\\|\x1bP\$q q\x1b\\"
                         rb"|\x1b\]104(?:;[0-9;]*)?\x1b\\|\x1b\]4;(?P<set>[^\x1b\x07]*)(?:\x1b\\|\x07)")
    DEFAULT_PALETTE = ["000000", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
                       "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "ffffff"]

    def __init__(self, inner, master, identity, palette):
        self.inner, self.master, self.identity, self.answers_palette = inner, master, identity, palette
        self.palette = list(self.DEFAULT_PALETTE)
        self.palette_writes = 0
        self.held = b""

    def answer(self, text):
        os.write(self.master, text.encode())

    def feed(self, data):
        data = self.held + bytes(data)
        # A sequence cut at the end of a read waits for the rest.
        self.held = b""
        cut = data.rfind(b"\x1b")
        if cut != -1:
            osc = data.rfind(b"\x1b]")
            if osc != -1 and b"\x07" not in data[osc:] and b"\x1b\\" not in data[osc:]:
                cut = osc
            if re.match(rb"\x1b(\[[ -?]*|\].*|P.*)?$", data[cut:], re.S):
                self.held, data = data[cut:], data[:cut]
        at = 0
        for m in self.REQUEST.finditer(data):
            self.inner.feed(data[at:m.start()])
            at = m.end()
            request = m.group(0)
            if request == b"\x1b[>0q":
                if self.identity["version"]:
                    self.answer("\x1bP>|%s\x1b\\" % self.identity["version"])
            elif request == b"\x1b[>c":
                if self.identity["secondary"]:
                    self.answer("\x1b[>%sc" % self.identity["secondary"])
            elif request == b"\x1b[c":
                self.answer("\x1b[%sc" % self.identity["primary"])
            elif m.group("query") is not None:
                if self.answers_palette:
                    index = int(m.group("query"))
                    rgb = self.palette[index]
                    self.answer("\x1b]4;%d;rgb:%s/%s/%s\x1b\\" % (index, rgb[0:2] * 2, rgb[2:4] * 2, rgb[4:6] * 2))
            elif request.startswith(b"\x1bP"):
                if self.identity.get("cursor") is not None:
                    self.answer("\x1bP1$r%d q\x1b\\" % self.identity["cursor"])
            elif request.startswith(b"\x1b]104"):
                self.palette = list(self.DEFAULT_PALETTE)
            elif self.answers_palette:
                self.palette_writes += 1
                fields = m.group("set").decode().split(";")
                for index, colour in zip(fields[0::2], fields[1::2]):
                    if colour.startswith("#") and len(colour) == 7:
                        self.palette[int(index)] = colour[1:].lower()
                    else:
                        r, g, b = colour[4:].split("/")
                        self.palette[int(index)] = (r[:2] + g[:2] + b[:2]).lower()
        self.inner.feed(data[at:])


class DcsFilter:
    """Takes DCS strings (ESC P ... ST) out before `inner` sees them: pyte draws their text,
    where a terminal that does not answer one ignores it."""

    def __init__(self, inner):
        self.inner, self.held = inner, b""

    def feed(self, data):
        data = self.held + bytes(data)
        self.held = b""
        start = data.rfind(b"\x1bP")
        if start != -1 and b"\x1b\\" not in data[start:]:
            self.held, data = data[start:], data[:start]
        elif data.endswith(b"\x1b"):
            self.held, data = b"\x1b", data[:-1]
        self.inner.feed(re.sub(rb"\x1bP[^\x1b]*\x1b\\", b"", data))


class Session:
    """One run of the program. Use as a context manager; the child is killed on exit.
    transport "pty" gives it a pseudo-terminal; "socket" a plain socket pair, as a board's
    stdio door may, with no terminal modes at all. cp437 reads the output as a CP437
    client does."""

    def __init__(self, columns=80, lines=25, env=None, cwd=None, answer=True, transport="pty",
                 cp437=False, preexec=None, argv=None, own_session=True, linux_console=False, sgr=None,
                 identity=None, palette=False, rate=None):
        self.own_folder = cwd is None
        self.folder = cwd or tempfile.mkdtemp(prefix="zyphgen-bb-")
        if transport == "pty":
            self.master, self.slave = pty.openpty()
            fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
            self.modes_before = termios.tcgetattr(self.slave)
        else:
            a, b = socket.socketpair()
            self.master, self.slave = a.detach(), b.detach()
            self.modes_before = None
        self.transport = transport
        # sgr names a terminal whose reading of the 16-colour SGRs is modelled (SGR_DIALECTS).
        screen_class = AnsweringScreen if answer else pyte.Screen
        if identity and not sgr:
            sgr = "xterm"
        if sgr:
            screen_class = type("Screen", (SGR_DIALECTS[sgr], screen_class), {})
        repeats = bool(identity and IDENTITIES[identity].get("repeats"))
        if repeats:
            screen_class = type("Screen", (RepeatsScreen, screen_class), {})
        self.screen = screen_class(columns, lines, self.master) if answer else screen_class(columns, lines)
        if not answer:
            self.screen.write_process_input = lambda data: None
        if cp437:
            self.stream = Cp437Stream(self.screen)
        elif linux_console:
            self.stream = LinuxConsoleStream(self.screen)
        else:
            self.stream = (RepeatingByteStream if repeats else pyte.ByteStream)(self.screen)
        # identity names a terminal of IDENTITIES whose answers are given; palette lets it
        # answer the palette query and keep what OSC 4 sets.
        if identity:
            self.stream = AnsweringStream(self.stream, self.master, IDENTITIES[identity], palette)
        elif not linux_console:
            self.stream = DcsFilter(self.stream)
        # rate, in bits a second, is how fast the caller reads: a line no faster, whose
        # credit for idle time is capped at 10 ms worth, so it never bursts.
        self.rate = rate
        self.credit, self.credit_at = 0.0, time.monotonic()
        self.raw = bytearray()
        full_env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "COLORTERM": "truecolor",
                    "LANG": "C.UTF-8", "HOME": self.folder, "SDL_AUDIODRIVER": "dummy"}
        full_env.update(env or {})
        # own_session=False keeps the child in the test's session (in a process group of
        # its own), where a stop signal really stops it: a group without a parent in its
        # session is orphaned, and the kernel ignores stops sent to it.
        def child_setup():
            if transport == "pty" and own_session:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if preexec:
                preexec()
        self.proc = subprocess.Popen(
            argv or [os.path.abspath(ZYPHGEN)], stdin=self.slave, stdout=self.slave,
            stderr=self.slave if transport == "pty" else subprocess.DEVNULL,
            cwd=self.folder, env=full_env, start_new_session=own_session,
            process_group=None if own_session else 0, preexec_fn=child_setup)
        self.returncode = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.master, self.slave):
            if fd < 0:
                continue
            try:
                os.close(fd)
            except OSError:
                pass
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def pump(self, seconds=0.05):
        """Reads what the program wrote for about `seconds`."""
        end = time.monotonic() + seconds
        while True:
            # Once the time is up, one more look: a test kept off the processor for the whole
            # time (a busy machine) still reads what is there.
            left = end - time.monotonic()
            last = left <= 0
            want = 65536
            if self.rate:
                now = time.monotonic()
                burst = self.rate / 8 * 0.010
                self.credit = min(burst, self.credit + (now - self.credit_at) * self.rate / 8)
                self.credit_at = now
                if self.credit < 1:
                    if last:
                        return
                    time.sleep(min(left, (1 - self.credit) * 8 / self.rate))
                    continue
                want = int(self.credit)
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                if last:
                    return
                continue
            try:
                data = os.read(self.master, want)
                if self.rate:
                    self.credit -= len(data)
            except OSError:
                return
            if not data:
                return
            self.raw += data
            self.stream.feed(data)
            if last:
                return

    def drain(self):
        """Reads all the program wrote and nobody has read yet: for after it ended, when
        that is all it will ever write."""
        while self.master >= 0 and select.select([self.master], [], [], 0)[0]:
            before = len(self.raw)
            self.pump(0)
            if len(self.raw) == before:
                return

    def settle(self, quiet=0.3, timeout=10.0):
        """Reads until the program has sent nothing for `quiet` seconds: a fade is over."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            before = len(self.raw)
            self.pump(quiet)
            if len(self.raw) == before:
                return
        raise AssertionError("the program never went quiet; screen:\n" + self.dump())

    def send(self, keys, pause=0.08):
        """Types `keys`: bytes, or a name from KEYS, or a list of those."""
        if isinstance(keys, (list, tuple)):
            for k in keys:
                self.send(k, pause)
            return
        data = KEYS.get(keys, keys) if isinstance(keys, str) else keys
        if isinstance(data, str):
            data = data.encode()
        os.write(self.master, data)
        self.pump(pause)

    def wait_for(self, predicate, timeout=5.0, what="the screen to match"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate():
                return
            self.pump(0.02)
            if self.proc.poll() is not None:
                self.pump(0.1)
                self.drain()
                if predicate():
                    return
                break
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.dump()))

    def wait_text(self, column, row, text, timeout=5.0):
        self.wait_for(lambda: self.text(column, row, len(text)) == text, timeout,
                      "%r at (%d, %d)" % (text, column, row))

    def wait_exit(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            code = self.proc.poll()
            if code is not None:
                self.pump(0.2)
                self.drain()
                self.returncode = code
                return code
        raise AssertionError("the program did not end; screen:\n" + self.dump())

    # What the screen shows, 1-based (column, row) as the program counts.
    def text(self, column, row, count):
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(column - 1, column - 1 + count))

    def row(self, row):
        return self.text(1, row, self.screen.columns)

    def fg(self, column, row):
        return self.screen.buffer[row - 1][column - 1].fg

    def bg(self, column, row):
        return self.screen.buffer[row - 1][column - 1].bg

    def pc_colours(self, column, row):
        """A cell of a 16-colour terminal as the PC numbers its colours: foreground 0-15 (bold
        shows the bright one) and background 0-7. pyte keeps no blink."""
        cell = self.screen.buffer[row - 1][column - 1]
        def number(name):
            return PC_OF_SGR[SGR_NAMES.index(name)] if name in SGR_NAMES else None
        fg = number(cell.fg)
        return (None if fg is None else fg + (8 if cell.bold else 0), number(cell.bg))

    def rgb(self, column, row, background=False):
        """A cell's colour as "rrggbb": truecolour as pyte keeps it, an indexed colour through
        the palette the terminal was given (with `identity` and `palette`)."""
        cell = self.screen.buffer[row - 1][column - 1]
        name = cell.bg if background else cell.fg
        if isinstance(self.stream, AnsweringStream):
            if name in SGR_NAMES:
                return self.stream.palette[SGR_NAMES.index(name)]
            if name.startswith("bright") and name[6:] in SGR_NAMES:
                return self.stream.palette[8 + SGR_NAMES.index(name[6:])]
        return name

    def cursor(self):
        return (self.screen.cursor.x + 1, self.screen.cursor.y + 1)

    def cursor_hidden(self):
        return self.screen.cursor.hidden

    def dump(self):
        return "\n".join(self.screen.display)

    def modes_now(self):
        return termios.tcgetattr(self.slave) if self.transport == "pty" else None

    def hang_up(self):
        """The terminal goes away under the program, as when a caller drops the line."""
        os.close(self.master)
        os.close(self.slave)
        self.master = self.slave = -1

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def scratch_folder(test):
    """A folder for one test, removed when the test ends."""
    folder = tempfile.mkdtemp(prefix="zyphgen-bb-")
    test.addCleanup(shutil.rmtree, folder, True)
    return folder
