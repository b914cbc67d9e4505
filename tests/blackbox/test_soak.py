"""Runs of random typing through a real pseudo-terminal, across the menu and the three forms:
the program must neither crash nor hang, must leave when told, must put the terminal back,
and every answer file it wrote must still be whole CR LF lines.

Each stream is random but seeded, one test per seed so that the runs, which mostly wait on
the program's fades, go side by side (ZYPH_SOAK_SEED=N adds a test of seed N, named as the
others with N at its end; each prints its seed). It is written as fast as the terminal takes it while the program's output is read,
so the program's key buffer and the terminal's input queue are full for most of the run.
Far longer runs of the same typing, where the fades take no time, are the test machine's
(the scenario tests' soak)."""

import fcntl
import os
import random
import select
import signal
import termios
import time
import unittest


from support.harness import Session, read_bytes
from support.flows import to_menu

SEEDS = [20240611, 7, 1993, 4242] + [int(n) for n in os.environ.get("ZYPH_SOAK_SEED", "").split() if n.isdigit()]
RANDOM_BYTES = 12_000
# The whole run, typing and checks, must end within this (it takes about eight seconds); a
# hang fails here, and so does typing meant for a field that fell on the menu, whose every
# key costs a fade.
TIME_LIMIT = 90.0
# A program that neither reads a key nor writes anything for this long has hung.
STALL_LIMIT = 15.0

ESC = b"\x1b"


class Form:
    def __init__(self, key, file_name, header, widths, phones=()):
        self.key, self.file_name, self.header = key, file_name, header
        self.widths, self.phones = widths, set(phones)


PHONE_WIDTH = 13
FORMS = [
    Form(b"1", "Zyph_mem.APP", b"zyph Application [MeMBeR]",
         [19, 19, 19, 19, PHONE_WIDTH, PHONE_WIDTH, 19, 19, 15, 15, 15, 15, 5, 15, 15, 15], phones=(4, 5)),
    Form(b"2", "zyph_bbs.APP", b"zyph Application [SiTES]", [19] * 8 + [15] * 4),
    Form(b"3", "zyph_bbs.req", b" zyph  [ReQueSTS]", [34, 35, PHONE_WIDTH, 34, 35, 19, 19, 19], phones=(2,)),
]

# Typed text: printable ASCII but the menu's exit keys, so that a key that lands on the menu
# after all cannot end the run early.
PRINTABLE = bytes(b for b in range(0x20, 0x7F) if b not in b"xXqQ")
# Characters a UTF-8 terminal sends that code page 437 has. Left out: the glyphs of LF, CR
# and Esc (a typed LF is stored and breaks its line on purpose; CR is Enter; Esc leaves the
# menu).
UTF8_TEXT = [c.encode() for c in "éüÄÑ¢£¥ƒáñ¿½¼¡«»░▒▓│┤╣║╗╝┐└┴┬├─┼╚╔╩╦╠═╬█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■☺☻♥♦♣♠•○♂♀♫☼►◄↕‼¶§▬↨↑↓→∟↔▲▼⌂"]
# Control keys a person can type that are neither Enter, LF, Esc, Backspace nor Ctrl+C.
CONTROLS = [bytes([b]) for b in (0, 1, 2, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                 23, 24, 25, 26, 28, 29, 30, 31)]
# Keys as xterm, the Linux console and bulletin-board clients send them, and sequences no key
# stands for. Left out: those whose scan code is the code of an exit key on the menu (PgDn 81
# is "Q", Shift+F5 88 "X", Alt+F10 113 "q").
SEQUENCES = [ESC + s for s in [
    b"[A", b"[B", b"[C", b"[D", b"[H", b"[F", b"OA", b"OB", b"OC", b"OD", b"OH", b"OF",
    b"[1;5C", b"[1;5D", b"[1;5H", b"[1;5F", b"[2~", b"[3~", b"[5~", b"[1~", b"[4~", b"[7~", b"[8~",
    b"OP", b"OQ", b"OR", b"OS", b"[1;2P", b"[1;5Q", b"[1;3S", b"[15~", b"[17~", b"[18~", b"[19~",
    b"[20~", b"[21~", b"[23~", b"[24~", b"[17;2~", b"[18;5~", b"[19;3~", b"[23;2~", b"[24;5~",
    b"[[A", b"[[B", b"[[C", b"[[D", b"[[E", b"[25~", b"[34~", b"[K", b"[@", b"[V", b"[Z", b"Ot",
    b"[?1049h", b"[99~", b"[1;9A", b"[1:2A", b"[200~", b"[201~", b"[3;2R", b"[12;40R",
]] + [ESC + bytes([c]) for c in b"abcdefghijklmnoprstuvwyzABCDEFGHIJKLMNOPRSTUVWYZ"]


class StreamMaker:
    """The typing, token by token, and what the last visit of each form must have left."""

    def __init__(self, rng):
        self.rng = rng
        self.tokens = []
        self.random_bytes = 0
        self.forms_done = {form.key: 0 for form in FORMS}

    def add(self, data, counted=True):
        self.tokens.append(data)
        if counted:
            self.random_bytes += len(data)

    def field(self, width):
        """Random typing into one field, then Enter. `typed` follows the answer's length
        roughly, so that Backspace mostly has something to take back: a refused one sounds
        a 50 ms tone, and thousands of those would be the whole time limit."""
        rng = self.rng
        typed = 0
        for _ in range(rng.choice([0, 1, 3, 8, 20, 40, 60, 90])):
            roll = rng.random()
            if roll < 0.45:
                self.add(bytes([rng.choice(PRINTABLE)]))
                typed += 1
            elif roll < 0.55:
                if typed > 0 or rng.random() < 0.02:
                    self.add(rng.choice([b"\x7f", b"\x08"]))
                    typed = max(0, min(typed, width) - 1)
            elif roll < 0.70:
                self.add(rng.choice(UTF8_TEXT))
                typed += 1
            elif roll < 0.78:
                self.add(rng.choice(CONTROLS))
                typed += 1
            elif roll < 0.93:
                # An extended key is two characters to the editor, 0 and its scan code.
                self.add(rng.choice(SEQUENCES))
                typed += 2
            else:
                paste = bytes(rng.choice(PRINTABLE) for _ in range(rng.randrange(10, 60)))
                self.add(paste)
                typed += len(paste)
        self.add(b"\r")

    def random_visit(self):
        rng = self.rng
        roll = rng.random()
        if roll < 0.9:
            form = rng.choice(FORMS)
            self.add(form.key)
            for width in form.widths:
                self.field(width)
            self.forms_done[form.key] += 1
        elif roll < 0.96:
            self.add(b"4")  # the information page, left with any key
            self.add(bytes([rng.choice(PRINTABLE)]))
        else:
            # A key the menu does not know puts the menu up again.
            self.add(bytes([rng.choice(b"056789 abc\t")]))

    def clean_visit(self, form):
        """A last visit with plain answers, whose lines the test can predict."""
        self.add(form.key, counted=False)
        expected = []
        for i, width in enumerate(form.widths):
            if i in form.phones:
                self.add(b"5551234567\r", counted=False)
                expected.append(b"[555]123-4567")
            else:
                answer = (b"f%d" % (i + 1))[:width]
                self.add(answer + b"\r", counted=False)
                expected.append(answer)
        self.forms_done[form.key] += 1
        return expected

    def make(self):
        while self.random_bytes < RANDOM_BYTES:
            self.random_visit()
        last = {}
        for form in self.rng.sample(FORMS, len(FORMS)):
            last[form.key] = self.clean_visit(form)
        return self.tokens, last


def pending_input(fd):
    """Bytes typed that the program has not read yet."""
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), "little")


class Soak(unittest.TestCase):
    def random_typing_across_menu_and_forms(self, seed):
        print("\nsoak seed %d" % seed, flush=True)
        maker = StreamMaker(random.Random(seed))
        tokens, last_answers = maker.make()
        print("soak: %d random bytes; forms 1, 2, 3 filled %d, %d, %d times" % (
            maker.random_bytes, *maker.forms_done.values()), flush=True)
        started = time.monotonic()
        deadline = started + TIME_LIMIT

        with Session() as s:
            to_menu(s)
            self.type_stream(s, tokens, deadline)
            self.wait_until_read(s, deadline)
            # The typing ended on the menu; a repaint shows where the run really is.
            s.screen.reset()
            s.screen.resize(25, 80)
            s.proc.send_signal(signal.SIGWINCH)
            s.wait_text(16, 14, "[ 1 ]  member application", timeout=max(1.0, deadline - time.monotonic()))
            s.send("x")
            code = s.wait_exit(timeout=max(1.0, deadline - time.monotonic()))
            self.assertEqual(code, 0, "exit code %d; screen:\n%s" % (code, s.dump()))
            self.assertEqual(s.modes_now(), s.modes_before)
            self.assertIn(b"\x1b[?25h", bytes(s.raw[-64:]))
            self.assertFalse(s.cursor_hidden())
            files = {form.key: os.path.join(s.folder, form.file_name) for form in FORMS}
            answers = {key: read_bytes(path) for key, path in files.items()}

        print("soak: typed and checked in %.1f s" % (time.monotonic() - started), flush=True)
        for form in FORMS:
            with self.subTest(file=form.file_name):
                self.assert_whole_lines(form, answers[form.key], last_answers[form.key])

    def type_stream(self, s, tokens, deadline):
        """Writes the tokens in order without ever blocking: while the terminal's input
        queue is full, the program's output is read, so neither side waits on the other."""
        flags = fcntl.fcntl(s.master, fcntl.F_GETFL)
        fcntl.fcntl(s.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        kept = bytearray()
        progress = time.monotonic()
        try:
            for number, token in enumerate(tokens):
                data = memoryview(token)
                while data:
                    now = time.monotonic()
                    if now > deadline:
                        self.fail("after %.0f s only %d of %d tokens are typed; %d bytes wait to be read "
                                  "(if keys were lost, typing meant for a field fell on the menu, where "
                                  "every key costs a fade)" % (TIME_LIMIT, number, len(tokens),
                                                               pending_input(s.slave)))
                    if now - progress > STALL_LIMIT:
                        self.fail("the program hung at token %d of %d: for %.0f s it read no key and wrote "
                                  "nothing, with %d bytes waiting" % (number, len(tokens), STALL_LIMIT,
                                                                    pending_input(s.slave)))
                    if s.proc.poll() is not None:
                        self.fail("the run ended in the middle of the typing with code %d; last output:\n%r"
                                  % (s.proc.returncode, bytes(kept[-400:])))
                    readable, writable, _ = select.select([s.master], [s.master], [], 0.5)
                    if readable:
                        kept = self.drain(s, kept)
                        progress = time.monotonic()
                    if writable:
                        try:
                            data = data[os.write(s.master, data):]
                            progress = time.monotonic()
                        except BlockingIOError:
                            pass
        finally:
            fcntl.fcntl(s.master, fcntl.F_SETFL, flags)

    @staticmethod
    def drain(s, kept):
        """Reads what the program wrote. Its frames are not fed to the terminal emulator:
        fades repaint the whole screen many times a second, more than pyte keeps up with."""
        try:
            data = os.read(s.master, 1 << 16)
        except (BlockingIOError, OSError):
            return kept
        s.raw[:] = data[-64:]
        return (kept + data)[-4096:]

    def wait_until_read(self, s, deadline):
        progress = time.monotonic()
        while pending_input(s.slave) > 0:
            now = time.monotonic()
            if now > deadline:
                self.fail("after %.0f s %d typed bytes still wait to be read" % (TIME_LIMIT, pending_input(s.slave)))
            if now - progress > STALL_LIMIT:
                self.fail("the program hung with %d typed bytes unread" % pending_input(s.slave))
            if s.proc.poll() is not None:
                self.fail("the run ended with code %d before the typing was read" % s.proc.returncode)
            waiting = pending_input(s.slave)
            ready, _, _ = select.select([s.master], [], [], 0.2)
            if ready:
                self.drain(s, bytearray())
            if ready or pending_input(s.slave) < waiting:
                progress = time.monotonic()
        # The program's own queue of keys and the fades still running: output goes quiet.
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < 1.0:
            if time.monotonic() > deadline:
                self.fail("the program kept writing after the typing was read")
            ready, _, _ = select.select([s.master], [], [], 0.1)
            if ready:
                self.drain(s, bytearray())
                quiet_since = time.monotonic()

    def assert_whole_lines(self, form, data, last_answers):
        self.assertTrue(data.endswith(b"\r\n"), data[-40:])
        lines = data[:-2].split(b"\r\n")
        for number, line in enumerate(lines, 1):
            self.assertNotIn(b"\r", line, "a lone CR in line %d" % number)
            self.assertNotIn(b"\n", line, "a lone LF in line %d" % number)
        self.assertEqual(len(lines), len(form.widths) + 2)
        self.assertEqual(lines[0], form.header)
        self.assertEqual(lines[1], b"")
        # The file is the form's last visit, which was typed plainly.
        for number, (line, answer) in enumerate(zip(lines[2:], last_answers), 3):
            self.assertTrue(line.endswith(b": " + answer), "line %d: %r" % (number, line))


def add_seed(seed):
    def test(self):
        self.random_typing_across_menu_and_forms(seed)
    test.__name__ = "test_random_typing_across_menu_and_forms_seed_%d" % seed
    setattr(Soak, test.__name__, test)


for _seed in SEEDS:
    add_seed(_seed)


if __name__ == "__main__":
    unittest.main()
