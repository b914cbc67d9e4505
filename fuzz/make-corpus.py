#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/. The seeds are what
terminals and module files really hold, whole, cut short and broken; the fuzzers grow the
corpus from them. Run it again after changing a seed; files it does not name are kept."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ESC = b"\x1b"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- the key decoder: a flags byte (bit 0 CP437), a split seed, then the terminal's bytes.

KEYS = {
    "ascii": b"hello, World 123 !~\r",
    "controls": b"\x00\x08\x7f\t\r\n\x07a\x03b",
    "xterm-cursor": ESC + b"[A" + ESC + b"[B" + ESC + b"[C" + ESC + b"[D" + ESC + b"[H" + ESC + b"[F",
    "xterm-application": ESC + b"OA" + ESC + b"OB" + ESC + b"OC" + ESC + b"OD" + ESC + b"OH" + ESC + b"OF",
    "xterm-function": ESC + b"OP" + ESC + b"OQ" + ESC + b"OR" + ESC + b"OS" + b"".join(
        ESC + b"[%d~" % n for n in (15, 17, 18, 19, 20, 21, 23, 24)),
    "xterm-modified": ESC + b"[1;2P" + ESC + b"[1;5Q" + ESC + b"[1;3S" + ESC + b"[15;2~" + ESC + b"[21;3~"
    + ESC + b"[24;5~" + ESC + b"[1;5C" + ESC + b"[1;5H" + ESC + b"[5;5~" + ESC + b"[1;6A",
    "editing-keypad": b"".join(ESC + b"[%d~" % n for n in (1, 2, 3, 4, 5, 6, 7, 8)),
    "linux-console": ESC + b"[[A" + ESC + b"[[B" + ESC + b"[[C" + ESC + b"[[D" + ESC + b"[[E"
    + ESC + b"[25~" + ESC + b"[34~",
    "ansi-bbs": ESC + b"[K" + ESC + b"[@" + ESC + b"[V" + ESC + b"[U" + ESC + b"[Z" + ESC + b"Ot",
    "alt-letters": ESC + b"n" + ESC + b"m" + ESC + b"Q" + ESC + b"z" + ESC + b"O" + ESC + b"1",
    "lone-esc": b"a" + ESC,
    "esc-esc": ESC + ESC + b"[A" + ESC,
    "esc-then-control": ESC + b"\r" + ESC + b"\x03" + ESC + b"[1\x03;5C",
    "unknown-sequences": ESC + b"[?1049h" + ESC + b"[99~" + ESC + b"[1;9A" + ESC + b"[1:2A" + ESC + b"]0;t\x07x",
    "long-sequence": ESC + b"[" + b"1;" * 40 + b"A" + b"after",
    "cursor-report": ESC + b"[3;2R" + ESC + b"[1;2R" + ESC + b"[12;80R",
    "utf8-text": "héllo ü ░▒▓█ ♥☺⌂ ß €".encode(),
    "utf8-broken": b"\x80\xbf" + b"\xc3" + b"a" + b"\xc0\x80" + b"\xed\xa0\x80" + b"\xf4\x90\x80\x80"
    + b"\xe2\x96" + ESC + b"[A" + b"\xf0\x9f\x98\x80",
    "paste": "Name: Zyph\r\tline ░ two\x7f\x7f\r".encode() + ESC + b"[200~x" + ESC + b"[201~",
    "late-palette-answer": b"1" + ESC + b"]4;1;rgb:cdcd/0000/0000" + ESC + b"\\" + b"ab\r",
    "string-ended-by-esc": ESC + b"]4;1;rgb:cdcd/0000/0000" + ESC + ESC + b"[?1;2c" + b"x",
    "strings-every-kind": ESC + b"P1$r0 q" + ESC + b"\\" + ESC + b"P>|XTerm(388)" + ESC + b"\\" + ESC + b"_Gi=1;OK"
    + ESC + b"\\" + ESC + b"^pm\x07" + ESC + b"]11;rgb:0000/0000/0000\x07",
    "break-in-string": ESC + b"P\x03" + ESC + b"]\x03" + ESC + b"]4;1\x03;x" + ESC + b"\\" + ESC + b"]4\x18z",
    "reports": ESC + b"[0n" + ESC + b"[?10n" + ESC + b"[?2026;2$y" + ESC + b"[=67;84;101;114;109;1316c"
    + ESC + b"[?1;5R" + ESC + b"[<0;3;4M",
    "endless-string": ESC + b"]" + b"4" * 300 + b"q",
}

CP437_KEYS = {
    "cp437-high": bytes(range(0x80, 0x100)),
    "cp437-text": b"\x82l\x8an\x81 \xb0\xb1\xb2\xdb\r" + ESC + b"[A" + ESC + b"[3;4R",
    "cp437-lone-esc": b"\xff" + ESC,
}

for name, data in KEYS.items():
    write("KeyDecoderFuzz", name, b"\x00\x2a" + data)
for i, (name, data) in enumerate(CP437_KEYS.items()):
    write("KeyDecoderFuzz", name, b"\x01" + bytes([17 * i + 3]) + data)
write("KeyDecoderFuzz", "cp437-xterm-modified", b"\x01\x07" + KEYS["xterm-modified"])


# --- the terminal's answer: flags (bit 0 CP437, bit 1 awaited), the lengths of the typing
# before, of the row and of the column, then typing, row digits, column digits, typing.

def answer(flags, before, row, column, after=b""):
    digits = lambda s: bytes(int(c) for c in s)
    return bytes([flags, len(before), len(row), len(column)]) + before + digits(row) + digits(column) + after


ANSWERS = {
    "probe-utf8": answer(2, b"", "3", "2"),
    "probe-cp437": answer(3, b"", "3", "4"),
    "probe-late": answer(0, b"", "3", "2"),
    "row-one-awaited": answer(2, b"", "1", "5"),
    "row-one-is-f3": answer(0, b"", "1", "2"),
    "row-one-unmodified": answer(0, b"", "1", "7"),
    "empty-numbers": answer(2, b"", "", ""),
    "leading-zeros": answer(2, b"", "0003", "0002"),
    "long-numbers": answer(2, b"", "99999999999", "12345678901"),
    "after-lone-esc": answer(2, ESC, "3", "2", b"n"),
    "after-open-sequence": answer(2, ESC + b"[1;", "3", "2", ESC + b"[A"),
    "after-utf8-lead": answer(2, b"\xe2\x96", "3", "2", "░".encode()),
    "among-cp437-typing": answer(3, b"\xb0\xb1 y", "3", "4", b"\xdb\r"),
    "after-ss3": answer(0, ESC + b"O", "25", "80", ESC),
}

for name, data in ANSWERS.items():
    write("TerminalAnswerFuzz", name, data)


# Other answers: flags bit 2, which one in bits 3-7 (a string's introducer and end, or a
# report), the lengths of the typing before and of the body, then typing, body, typing.
def other_answer(kind, before, body, after=b"", flags=0):
    raw = bytes(c - 0x20 for c in body)
    return bytes([4 | flags | kind << 3, len(before), len(raw)]) + before + raw + after


OTHER_ANSWERS = {
    "palette-st-among-keys": other_answer(0, b"1", b"4;1;rgb:cdcd/0000/0000", b"ab\r"),
    "palette-bel": other_answer(12, b"", b"4;1;rgb:cdcd/0000/0000", b"x"),
    "palette-bare-esc": other_answer(24, b"q", b"4;1;rgb:cdcd/0000/0000", b"w"),
    "decrqss": other_answer(1, b"", b"1$r2 q", b"\xb0", flags=1),
    "xtversion-after-esc": other_answer(1, ESC, b">|XTerm(388)", b"n"),
    "apc": other_answer(14, b"", b"Gi=31;OK"),
    "pm": other_answer(3, b"", b"note"),
    "attributes": other_answer(8, b"a", b"", b"b"),
    "syncterm": other_answer(21, b"\x82", b"", b"\x82", flags=1),
}

for name, data in OTHER_ANSWERS.items():
    write("TerminalAnswerFuzz", name, data)


# --- the module check: the file's bytes.

def module(signature=b"M.K.", orders=(0,), samples=(8,), patterns=None, cut=0, extra=b""):
    """A 31-instrument module: `samples` gives the first instruments' lengths in words;
    `patterns` how many pattern blocks are really stored (default: what the orders need)."""
    head = b"fuzz seed".ljust(20, b"\0")
    for i in range(31):
        words = samples[i] if i < len(samples) else 0
        head += b"".ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, 64, 0, max(words, 1))
    table = bytes(orders) + bytes(128 - len(orders))
    head += bytes([len(orders), 0x7F]) + table + signature
    assert len(head) == 1084
    stored = (max(table) + 1) if patterns is None else patterns
    # One note of instrument 1 at the top of every pattern.
    pattern = bytearray(1024)
    pattern[0:4] = bytes([0x01, 0xAC, 0x10, 0x00])
    body = bytes(pattern) * stored
    for words in samples:
        body += bytes((i * 37) & 0xFF for i in range(words * 2))
    data = head + body + extra
    return data[:len(data) - cut] if cut else data


def every_effect():
    """A song of four patterns that uses every effect and every extended effect (Exy) on
    notes of six samples, some looped: a start well inside the player for the fuzzer, and
    larger than 4 KiB, so a size limit that small would keep it out."""
    lengths = (300, 220, 160, 400, 96, 250)  # words
    head = b"fuzz every effect".ljust(20, b"\0")
    for i in range(31):
        words = lengths[i] if i < len(lengths) else 0
        loop_start, loop_words = ((words // 4, words // 2) if i % 2 else (0, 1)) if words else (0, 1)
        head += b"".ljust(22, b"\0") + struct.pack(">HBBHH", words, i % 16, min(64, 40 + 4 * i), loop_start, loop_words)
    orders = (0, 1, 2, 3, 1)
    head += bytes([len(orders), 0x7F]) + bytes(orders) + bytes(128 - len(orders)) + b"M.K."
    periods = (856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360)
    body = b""
    for p in range(4):
        pattern = bytearray()
        for row in range(64):
            for channel in range(4):
                n = (p * 64 + row) * 4 + channel
                sample = 1 + n % len(lengths)
                period = periods[n % len(periods)] if n % 3 else 0
                effect = n % 16
                param = (0xE0 | (n // 16) % 16) if effect == 0xE else (n * 29) & 0xFF
                if effect == 0xB:
                    param = (p + 1) % 4
                elif effect == 0xD:
                    param = 0x10 if row % 16 == 15 else 0
                elif effect == 0xF:
                    param = 3 + n % 6
                if effect in (0xB, 0xD) and row % 16 != 15:
                    effect, param = 0, 0x37
                pattern += bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, (sample & 0x0F) << 4 | effect, param])
        body += bytes(pattern)
    for k, words in enumerate(lengths):
        body += bytes(int(100 * math.sin(i * (k + 1) / 7.0)) & 0xFF for i in range(words * 2))
    return head + body


MODULES = {
    "every-effect": every_effect(),
    "valid-mk": module(),
    "valid-mk-bang": module(b"M!K!"),
    "valid-flt4": module(b"FLT4", orders=(0, 1, 0), samples=(8, 4)),
    "valid-4chn": module(b"4CHN", samples=(16, 0, 2)),
    "valid-trailing-bytes": module(extra=b"trailer"),
    "no-samples": module(samples=()),
    "cut-by-one": module(cut=1),
    "cut-in-pattern": module(cut=600),
    "header-only": module()[:1084],
    "header-cut": module()[:1083],
    "highest-order-beyond-song": module(orders=(0, 0, 3), patterns=1),
    "unused-order-entry": module(orders=(0,)[:1], patterns=1)[:952 + 100] + b"\x02" + module()[952 + 101:],
    "huge-sample": module(samples=(0xFFFF,), patterns=1)[:3000],
    "eight-channels": module(b"8CHN"),
    "fifteen-instruments": module(b"\0\0\0\0"),
    "empty": b"",
}

for name, data in MODULES.items():
    assert len(data) <= 65536, name
    write("ModuleCheckFuzz", name, data)
