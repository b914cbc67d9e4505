#!/usr/bin/python3
"""Draws zyphgen's eight screens and writes them as XBin files.

    tools/screens/draw_screens.py [OUTPUT_DIR]     (default: src/program/screens/images)

Each screen below is described the way it is drawn: texts at their (column, row), 1-based
like the program's own positions, colour masks of one hex digit per character, and the
logos as pixel maps, one column by half a row per pixel, turned into half blocks and
shades. The .xb files it writes are the program's data and open in the scene's editors;
after hand edits there, this script is no longer the source, so do not rerun it blindly.
"""

import os
import struct
import sys
import textwrap

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(8, 16)

FULL, LOWER, LEFT, RIGHT, UPPER = "█", "▄", "▌", "▐", "▀"
LIGHT_SHADE, MEDIUM_SHADE, DARK_SHADE = "░", "▒", "▓"
MIDDLE_DOT, SQUARE = "·", "■"

# The glyphs outside ASCII a screen may hold; anything else is a drawing mistake.
ALLOWED = set("│┐└─┘┌█▄▌▐▀░▒▓·■")


class Screen:
    """80 x 25 cells of (character, attribute), attribute = background * 16 + foreground."""

    def __init__(self):
        self.cells = [[(" ", GREY)] * 80 for _ in range(25)]

    def cell(self, col, row, ch, fg, bg=BLACK):
        if not (1 <= col <= 80 and 1 <= row <= 25):
            raise ValueError("cell (%d, %d) is off the screen" % (col, row))
        # Bright backgrounds would need the blink bit, which no screen may set.
        if not (0 <= fg <= 15 and 0 <= bg <= 7):
            raise ValueError("colour %d on %d at (%d, %d)" % (fg, bg, col, row))
        if not (" " <= ch <= "~" or ch in ALLOWED):
            raise ValueError("character %r at (%d, %d)" % (ch, col, row))
        self.cells[row - 1][col - 1] = (ch, bg * 16 + fg)

    def text(self, col, row, text, fg, bg=BLACK):
        for i, ch in enumerate(text):
            self.cell(col + i, row, ch, fg, bg)

    def masked(self, col, row, text, mask, bg=BLACK):
        """Text with one hex digit of foreground per character."""
        if len(mask) != len(text):
            raise ValueError("mask of %r is %d long" % (text, len(mask)))
        for i, (ch, m) in enumerate(zip(text, mask)):
            self.cell(col + i, row, ch, int(m, 16), bg)

    def fill(self, col1, row1, col2, row2, ch, fg, bg=BLACK):
        for row in range(row1, row2 + 1):
            for col in range(col1, col2 + 1):
                self.cell(col, row, ch, fg, bg)

    def box(self, col1, row1, col2, row2, fg):
        """A single-line box; it overwrites whatever lies under its lines only."""
        self.fill(col1 + 1, row1, col2 - 1, row1, "─", fg)
        self.fill(col1 + 1, row2, col2 - 1, row2, "─", fg)
        self.fill(col1, row1 + 1, col1, row2 - 1, "│", fg)
        self.fill(col2, row1 + 1, col2, row2 - 1, "│", fg)
        self.cell(col1, row1, "┌", fg)
        self.cell(col2, row1, "┐", fg)
        self.cell(col1, row2, "└", fg)
        self.cell(col2, row2, "┘", fg)

    def xbin(self):
        # XBin header: id, 80 x 25, font height 16, flags 0 (no palette, no font, not
        # compressed), so every viewer shows the standard VGA colours and font.
        out = bytearray(b"XBIN\x1a") + bytes([80, 0, 25, 0, 16, 0])
        for row in self.cells:
            for ch, attr in row:
                out += ch.encode("cp437") + bytes([attr])
        return bytes(out)


def sauce(title, size):
    """The scene's SAUCE record, after an end-of-file byte: who drew the screen, for whom,
    and that it is an 80 x 25 XBin (data type 6, width and height in TInfo1/2). Viewers
    show it; the program reads only the XBin before it."""
    def text(value, width):
        return value.encode("cp437").ljust(width, b" ")[:width]
    record = b"SAUCE00" + text(title, 35) + text("vexa", 20) + text("zyph", 20) + b"20261222"
    record += struct.pack("<IBBHHHHBB", size, 6, 0, 80, 25, 0, 0, 0, 0) + bytes(22)
    assert len(record) == 128
    return b"\x1a" + record


def mask_of(text, rule):
    """A colour mask built from a rule: {'.': colour of dots, 'else': the rest} and so on."""
    return "".join("%x" % rule.get(ch, rule["else"]) for ch in text)


def dotted(text, words, dots):
    return mask_of(text, {".": dots, "else": words})


def initials(text, base, initial):
    """The first letter of every word in the initial colour ("#'s" is one word)."""
    mask, before = [], ""
    for ch in text:
        starts = ch.isalpha() and not (before.isalpha() or before == "'")
        mask.append("%x" % (initial if starts else base))
        before = ch
    return "".join(mask)


def shaded(text, colours):
    """Spreads the colours evenly along the text, first to last."""
    n = len(text)
    return "".join("%x" % colours[min(i * len(colours) // n, len(colours) - 1)] for i in range(n))


def centre(row_width, text):
    return (row_width - len(text)) // 2 + 1


# ---------------------------------------------------------------------------------------
# Pixel logos: a map of strings, '#' for ink, one character per column and per half row.

def stamp(canvas, glyph, x, y):
    for dy, line in enumerate(glyph):
        for dx, ch in enumerate(line):
            if ch == "#":
                canvas[y + dy][x + dx] = True


def blank_canvas(width, height):
    return [[False] * width for _ in range(height)]


def render_logo(screen, canvas, col, row, body, edge, top_edge, shadow):
    """Turns an ink canvas into cells from (col, row) on.

    Ink whose pixel above is empty is the lit top edge (top_edge(row): colours of its first
    and second pixel, the second None for a one-pixel edge); other ink takes, in a cell that is ink top and bottom, the shade style
    body(row) = (char, fg, bg), and where only half a cell is ink, the colour edge(row).
    An empty pixel right under ink is the drop shadow. Cells with no ink at all are left as
    they were.
    """
    height, width = len(canvas), len(canvas[0])

    def ink(x, y):
        return 0 <= y < height and 0 <= x < width and canvas[y][x]

    def pixel(x, y, r):
        if ink(x, y):
            first, second = top_edge(r)
            if not ink(x, y - 1):
                return ("lit", first)
            if second is not None and not ink(x, y - 2):
                return ("lit", second)
            return ("ink", edge(r))
        if shadow is not None and ink(x, y - 1):
            return ("shadow", shadow)
        return ("empty", BLACK)

    for cy in range(height // 2):
        r = row + cy
        for x in range(width):
            c = col + x
            (tk, tc), (bk, bc) = pixel(x, 2 * cy, r), pixel(x, 2 * cy + 1, r)
            if tk == "empty" and bk == "empty":
                continue
            if tk == "ink" and bk == "ink":
                screen.cell(c, r, *body(r))
                continue
            # Two bright colours cannot share a cell (the background has 8 colours only):
            # the shadow gives way.
            if tc >= 8 and bc >= 8 and tc != bc:
                if tk == "shadow":
                    tc = BLACK
                elif bk == "shadow":
                    bc = BLACK
                else:
                    bc = bc - 8 if bc != DARK_GREY else BLACK
            if tc == bc:
                screen.cell(c, r, FULL if tc else " ", tc if tc else GREY)
            elif bc < 8:
                screen.cell(c, r, UPPER, tc, bc)
            else:
                screen.cell(c, r, LOWER, bc, tc)


# ---------------------------------------------------------------------------------------
# 0: the music prompt

def music_prompt():
    s = Screen()
    s.box(27, 1, 42, 9, DARK_GREY)
    # "mod." repeated, brightest next to the prompt.
    for row, fg in ((2, GREY), (3, WHITE), (7, WHITE), (8, GREY)):
        s.masked(29, row, "mod.mod.mod.", mask_of("mod.mod.mod.", {".": DARK_GREY, "else": fg}))
    s.fill(20, 5, 49, 5, " ", GREY)
    s.box(19, 4, 50, 6, GREY)
    s.masked(21, 5, "[" + SQUARE + "]", "4c4")
    prompt = "want some muzic :"
    s.masked(26, 5, prompt, shaded(prompt, [WHITE, GREY, DARK_GREY]))
    s.text(45, 5, "[ ]", DARK_GREY)
    return s


# ---------------------------------------------------------------------------------------
# 1: the intro logo, rows 4-19 and columns 15-63: "zyph" in yellow melting into red

INTRO_Z = [
    "###########",
    "###########",
    "###########",
    "###########",
    "      #####",
    "     #####",
    "    #####",
    "  #####",
    " #####",
    "#####",
    "###########",
    "###########",
    "###########",
    "###########",
]
INTRO_Y = [
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "###########",
    "###########",
    " ##########",
    "  #########",
    "       ####",
    "       ####",
    "       ####",
    "       ####",
    "       ####",
    "       ####",
    "###########",
    "###########",
    " #########",
    "  #######",
]
INTRO_P = [
    "##########",
    "###########",
    "###########",
    "###########",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "###########",
    "###########",
    "###########",
    "##########",
] + ["####"] * 10
INTRO_H = ["####"] * 6 + [
    "###########",
    "############",
    "############",
    "############",
] + ["####    ####"] * 10


def intro_body(row):
    # Solid yellow at the top, then shades of yellow and light red on red, down to red
    # that fades out into the black at the descenders' ends.
    return {
        4: (FULL, YELLOW, BLACK), 5: (FULL, YELLOW, BLACK), 6: (FULL, YELLOW, BLACK),
        7: (FULL, YELLOW, BLACK), 8: (FULL, YELLOW, BLACK),
        9: (DARK_SHADE, YELLOW, RED), 10: (MEDIUM_SHADE, YELLOW, RED),
        11: (LIGHT_SHADE, YELLOW, RED), 12: (DARK_SHADE, LIGHT_RED, RED),
        13: (MEDIUM_SHADE, LIGHT_RED, RED), 14: (LIGHT_SHADE, LIGHT_RED, RED),
        15: (" ", RED, RED), 16: (DARK_SHADE, RED, BLACK), 17: (MEDIUM_SHADE, RED, BLACK),
        18: (LIGHT_SHADE, RED, BLACK), 19: (LIGHT_SHADE, RED, BLACK),
    }[row]


def intro_edge(row):
    return YELLOW if row <= 9 else LIGHT_RED if row <= 12 else RED


def intro():
    s = Screen()
    canvas = blank_canvas(49, 32)
    stamp(canvas, INTRO_Z, 0, 6)
    stamp(canvas, INTRO_Y, 12, 6)
    stamp(canvas, INTRO_P, 24, 6)
    stamp(canvas, INTRO_H, 37, 0)
    # Lit from above: the edges that face down into the descenders catch less of it.
    render_logo(s, canvas, 15, 4, intro_body, intro_edge,
                lambda row: (WHITE, GREY) if row < 14 else (GREY, DARK_GREY), DARK_GREY)
    s.text(50, 12, "vx", WHITE)
    s.text(56, 13, "zyph", WHITE)
    return s


# ---------------------------------------------------------------------------------------
# 2: the menu

MENU_TITLE = "......zyph.applic8ion.gener8or..coded.by.oblique..[zyph.productions]"

# Capital-height Z and Y, then p and h on an x-height; the p's stem is the foot that
# runs under the bar on row 10 down to row 13.
MENU_Z = [
    "#############",
    "#############",
    "#############",
    "#############",
    "       ######",
    "      ######",
    "    ######",
    "   ######",
    " ######",
    "######",
    "#############",
    "#############",
    "#############",
    "#############",
]
MENU_Y = [
    "####     ####",
    "####     ####",
    "####     ####",
    "####     ####",
    "####     ####",
    " ####   ####",
    "  #### ####",
    "   #######",
    "    #####",
    "    #####",
    "    #####",
    "    #####",
    "    #####",
    "    #####",
]
MENU_P = [
    "##########",
    "###########",
    "###########",
    "####   ####",
    "####   ####",
    "####   ####",
    "####   ####",
    "###########",
    "###########",
    "##########",
    "####",
    "####",
    "####",
    "####",
    "###########",
    "###########",
    " #########",
    "  #######",
]
MENU_H = ["####"] * 4 + [
    "###########",
    "############",
    "############",
    "############",
] + ["####    ####"] * 6
MENU_LETTERS = ((MENU_Z, 19, 0), (MENU_Y, 33, 0), (MENU_P, 47, 4), (MENU_H, 59, 0))


def menu_body(row):
    return {
        3: (FULL, LIGHT_GREEN, BLACK), 4: (FULL, LIGHT_GREEN, BLACK),
        5: (DARK_SHADE, LIGHT_GREEN, GREEN), 6: (MEDIUM_SHADE, LIGHT_GREEN, GREEN),
        7: (LIGHT_SHADE, LIGHT_GREEN, GREEN), 8: (" ", GREEN, GREEN),
        9: (DARK_SHADE, GREEN, BLACK), 10: (" ", GREEN, GREEN), 11: (FULL, GREEN, BLACK),
        12: (DARK_SHADE, GREEN, BLACK), 13: (MEDIUM_SHADE, GREEN, BLACK),
    }[row]


def menu_edge(row):
    return LIGHT_GREEN if row <= 7 else GREEN


def menu():
    s = Screen()
    s.text(1, 1, MENU_TITLE + "." * (80 - len(MENU_TITLE)), DARK_GREY)
    # The word repeated behind the logo, every row one column further right.
    unit = "zyph" + MIDDLE_DOT
    for row in range(3, 10):
        shift = row - 3
        for col in range(1, 81):
            ch = unit[(col - 1 - shift) % len(unit)]
            s.cell(col, row, ch, GREEN if ch == MIDDLE_DOT else DARK_GREY)

    col0, row0 = 18, 3
    canvas = blank_canvas(56, 22)
    for glyph, col, y in MENU_LETTERS:
        stamp(canvas, glyph, col - col0, y)
        # Each letter stands on black, a column wider either side, so the pattern shows only
        # round the logo and never runs into its ink.
        width = max(len(line) for line in glyph)
        s.fill(col - 1, row0 + y // 2, col + width, min(9, row0 + (y + len(glyph) - 1) // 2), " ", GREY)
    render_logo(s, canvas, col0, row0, menu_body, menu_edge, lambda row: (LIGHT_GREEN, None), None)
    s.fill(1, 2, 80, 2, UPPER, LIGHT_GREEN)
    # The bar on row 10 runs over the foot: its top half stays, the foot shows beneath.
    for x in range(56):
        s.cell(col0 + x, 10, UPPER, LIGHT_GREEN, GREEN if canvas[15][x] else BLACK)
    s.fill(1, 10, col0 - 1, 10, UPPER, LIGHT_GREEN)
    s.fill(col0 + 56, 10, 80, 10, UPPER, LIGHT_GREEN)

    for row, key, entry in ((14, "1", "member application"), (16, "2", "support sites app."),
                            (18, "3", "modding requests"), (20, "4", "information"),
                            (22, "x", "exit to your os")):
        line = "[ %s ]  %s" % (key, entry)
        s.masked(16, row, line, "aa22888" + "2" * len(entry))
    return s


# ---------------------------------------------------------------------------------------
# 3, 4, 5: the forms' shared frame

def form_frame(frame, title, title_col, title_colours, labels, file_name):
    """frame: the frame colour; title_colours: ((words, dots) of row 1, of row 23);
    labels: (col, row, text, mask); file_name: engraved on the plate under the panel."""
    s = Screen()
    (w1, d1), (w23, d23) = title_colours
    for row, words, dots in ((1, w1, d1), (23, w23, d23)):
        s.masked(title_col, row, title, dotted(title, words, dots))
    s.fill(1, 2, 80, 3, FULL, frame)
    s.fill(1, 4, 80, 4, UPPER, frame)
    s.fill(1, 4, 7, 4, FULL, frame)
    s.fill(74, 4, 80, 4, FULL, frame)
    s.fill(1, 5, 6, 19, FULL, frame)
    s.fill(75, 5, 80, 19, FULL, frame)
    s.fill(1, 20, 80, 21, FULL, frame)
    s.fill(1, 22, 80, 22, UPPER, frame)

    # The ring, outside in: a dark grey line, the light grey plate lit from above, and a
    # white line round the sunken black panel.
    s.fill(7, 5, 74, 19, FULL, GREY)
    s.fill(8, 5, 73, 5, UPPER, DARK_GREY, GREY)
    s.fill(8, 6, 73, 6, LOWER, WHITE, GREY)
    s.fill(8, 17, 73, 17, UPPER, WHITE, GREY)
    s.fill(8, 19, 73, 19, LOWER, DARK_GREY, GREY)
    s.fill(7, 5, 7, 19, FULL, DARK_GREY)
    s.fill(74, 5, 74, 19, FULL, DARK_GREY)
    s.fill(8, 6, 8, 18, LEFT, WHITE, GREY)
    s.fill(73, 6, 73, 18, RIGHT, DARK_GREY, GREY)
    s.fill(10, 7, 10, 16, FULL, WHITE)
    s.fill(71, 7, 71, 16, FULL, WHITE)
    s.fill(11, 7, 70, 16, " ", GREY)
    for col in (9, 72):
        for row in (6, 18):
            s.cell(col, row, SQUARE, DARK_GREY, GREY)

    caption = "enter ends a field  " + MIDDLE_DOT + "  your answers go to " + file_name
    s.text(centre(80, caption), 18, caption, DARK_GREY, GREY)
    for col, row, text, mask in labels:
        s.masked(col, row, text, mask)
    return s


def member_form():
    left = ["alias    :", "realname :", "yrs.alive:", "address  :", "datafone :", "voicefone:",
            "timezone :", "country  :"]
    right = ["h/d.space:", "computer :", "top.buad :", "faV.bbs  :", "yrs.bbsin:", "&.you.do :",
             "yrsdoing :", "oterafils:"]
    labels = []
    for i, (l, r) in enumerate(zip(left, right)):
        labels.append((13, 8 + i, l, initials(l, CYAN, LIGHT_CYAN)))
        labels.append((45, 8 + i, r, initials(r, CYAN, LIGHT_CYAN)))
    for row in (12, 13):
        labels.append((24, row, "[   ]   -", "3" * 9))
    return form_frame(GREEN, ".the.zyph.member.application.screen.", 22, ((CYAN, GREEN), (GREEN, CYAN)),
                      labels, "Zyph_mem.APP")


def site_form():
    left = ["bbs.name  :", "sops.name :", "sops.afils:", "location  :", "top.buad  :", "total.h/d :",
            "#.of.nodes:", "fone.#'s  :"]
    right = ["bbs.type  :", "bbs.afils :", "#.of.userz:", "cals.a.day:"]
    labels = [(13, 8 + i, t, initials(t, MAGENTA, LIGHT_MAGENTA)) for i, t in enumerate(left)]
    labels += [(44, 8 + i, t, initials(t, MAGENTA, LIGHT_MAGENTA)) for i, t in enumerate(right)]
    return form_frame(CYAN, ".support.site.application.screen.", 24, ((MAGENTA, CYAN), (CYAN, MAGENTA)),
                      labels, "zyph_bbs.APP")


def request_form():
    texts = [(13, 8, "BBS Name    :"), (13, 9, "Sysops Name :"), (13, 10, "BBS number  :"),
             (13, 11, "Nup / affils:"), (13, 12, "BBs Program :"), (13, 14, "what you need done :"),
             (36, 14, "1."), (36, 15, "2."), (36, 16, "3.")]
    labels = [(col, row, t, "2" * len(t)) for col, row, t in texts]
    labels.append((27, 10, "[   ]   -", "f" * 9))
    return form_frame(MAGENTA, ".personal.modding.request.form.", 24, ((GREEN, CYAN), (MAGENTA, GREEN)),
                      labels, "zyph_bbs.req")


# ---------------------------------------------------------------------------------------
# 6: the closing screen

GREETINGS = ["lowglow", "paperkut", "vantablk", "mosswire", "the hum", "cinderfax"]
SLOGAN = "t h e   r e v o l u t i o n   -   z y p h   p r o d u c t i o n s"
MOTTO = "m o d   t h e   b o a r d s   " + MIDDLE_DOT + "   d r a w   t h e   s c e n e"


def spaced_shading(text):
    """Dark grey at both ends, light grey further in, white in the middle."""
    n, mask = len(text), []
    for i in range(n):
        d = abs(2 * i - (n - 1)) / (n - 1)
        mask.append("%x" % (WHITE if d < 0.3 else GREY if d < 0.7 else DARK_GREY))
    return "".join(mask)


def highlighted(s, col, row, text):
    """Dark grey text with words in {braces} light grey and their first letter white."""
    out, mask, lit = [], [], False
    for ch in text:
        if ch in "{}":
            lit = ch == "{"
            first = lit
            continue
        out.append(ch)
        if lit:
            mask.append("%x" % (WHITE if first else GREY))
            first = False
        else:
            mask.append("%x" % DARK_GREY)
    s.masked(col, row, "".join(out), "".join(mask))


def closing():
    s = Screen()
    greet = "greetz " + MIDDLE_DOT + MIDDLE_DOT + " " + (" " + MIDDLE_DOT + " ").join(
        "{" + g + "}" for g in GREETINGS) + " " + MIDDLE_DOT + MIDDLE_DOT
    highlighted(s, centre(80, greet.replace("{", "").replace("}", "")), 1, greet)

    for top, bottom in ((4, 6), (18, 20)):
        s.fill(1, top, 80, top, UPPER, DARK_GREY)
        s.fill(1, bottom, 80, bottom, LOWER, DARK_GREY)
        s.fill(1, top, 1, bottom, FULL, DARK_GREY)
        s.fill(80, top, 80, bottom, FULL, DARK_GREY)
    assert len(SLOGAN) == 65, "the slogan fills columns 8 to 72"
    s.masked(8, 5, SLOGAN, spaced_shading(SLOGAN))
    s.masked(centre(80, MOTTO), 19, MOTTO, spaced_shading(MOTTO))
    s.fill(1, 7, 1, 17, FULL, DARK_GREY)
    s.fill(80, 7, 80, 17, FULL, DARK_GREY)

    highlighted(s, 3, 8, "please give {all} the answer files new names before you send them - sorry!")
    s.text(4, 10, "Renaming :", DARK_GREY)
    for row, kind, line in ((10, "Members", "Zyph_mem.app  to  Zyph_{your acronym}.app"),
                            (11, "Sites", "Zyph_bbs.app  to  Zyph_{bbs shortform}.app"),
                            (12, "Requests", "Zyph_bbs.req  to  Zyph_{bbs shortform}.req")):
        s.text(17, row, kind, DARK_GREY)
        s.text(26, row, ":", DARK_GREY)
        s.text(28, row, line, DARK_GREY)
    highlighted(s, 5, 14, "got {comments}, {tips} or a bug that bit you? send them along with your")
    highlighted(s, 5, 15, "files - every word gets read, and the next version is better for it.")
    s.masked(75, 16, "oblq", "f777")

    credit = "code {oblique}  " + MIDDLE_DOT + "  assisted by {mordant}  " + MIDDLE_DOT + "  ansi {vexa}"
    highlighted(s, centre(80, credit.replace("{", "").replace("}", "")), 23, credit)
    return s


# ---------------------------------------------------------------------------------------
# 7: the information page

INFO = (
    "zyph is a handful of sysops, coders and ansi artists who think a board should look "
    "like the sysop who runs it. we mod board software - menus, new commands, door hooks, "
    "the small fixes nobody else bothers with - and draw the art on top: logos, menus, "
    "headers, whole screens - for every bbs program worth running.\n"
    "most of those programs were written by one person who moved on long ago: no support "
    "line, no updates, nobody to ask. that is the gap we fill. mod or draw? join us. run a "
    "board? become a support site and get our releases first. need a mod? ask."
)


def info():
    s = Screen()
    title = ".zyph.information.page"
    s.text(1, 1, "." * 58, DARK_GREY)
    s.masked(59, 1, title, dotted(title, GREY, DARK_GREY))
    lines = []
    for para in INFO.split("\n"):
        if lines:
            lines.append("")
        lines += textwrap.wrap(para, 56)
    if len(lines) > 12:
        raise ValueError("the paragraph needs %d rows" % len(lines))
    top = 6 + (12 - len(lines)) // 2
    for i, line in enumerate(lines):
        s.text(11, top + i, line, GREY)
    s.box(8, 4, 69, 18, DARK_GREY)
    s.text(22, 19, "..join the bbs revolution, apply for zyph..", GREY)
    return s


SCREENS = [
    ("0-music-prompt", music_prompt),
    ("1-intro", intro),
    ("2-menu", menu),
    ("3-member-form", member_form),
    ("4-site-form", site_form),
    ("5-request-form", request_form),
    ("6-closing", closing),
    ("7-info", info),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src", "program", "screens", "images")
    for name, draw in SCREENS:
        image = draw().xbin()
        with open(os.path.join(out, name + ".xb"), "wb") as f:
            f.write(image + sauce("zyphgen " + name.split("-", 1)[1].replace("-", " "), len(image)))


if __name__ == "__main__":
    main()
