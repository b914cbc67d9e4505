"""What a VGA shows for a screen image, worked out here on its own from the hardware's
rules, to hold a terminal's cells, the window's and the page's pictures against: the console font's glyphs, the ninth column, the
power-on DAC through the attribute map."""

import functools
import importlib.util
import os

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FONT = "/usr/share/consolefonts/default8x16.psf.gz"
IMAGES = os.path.join(TOP, "src", "program", "screens", "images")

_spec = importlib.util.spec_from_file_location("MakeVgaFont", os.path.join(TOP, "src", "presenters", "picture", "MakeVgaFont.py"))
_font_tool = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_font_tool)


def glyphs():
    """The 256 glyphs in CP437 order, as the font's Unicode table places them."""
    return _font_tool.cp437_glyphs(FONT, os.path.join(TOP, "src", "pc", "Cp437Table.inc"))


GLYPHS = glyphs()
ATTRIBUTE_MAP = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


def dac_entry(index):
    """The power-on DAC entry: EGA-compatible 2/3 and 1/3 intensity bits."""
    def level(high, low):
        return ((index >> high) & 1) * 42 + ((index >> low) & 1) * 21
    return level(2, 5), level(1, 4), level(0, 3)


def widen(six):
    """The DAC is a linear converter: level v of 63 is v/63 of full scale, on 0-255 the
    nearest whole step (85v/21 never falls halfway)."""
    return round(six * 255 / 63)


LEVEL_SHOWN_AS = {widen(v): v for v in range(64)}


@functools.lru_cache(maxsize=None)
def faded(level):
    """The power-on DAC as a fade's step leaves it: every 6-bit component scaled by level/63,
    the fraction dropped."""
    return lambda index: tuple(level * c // 63 for c in dac_entry(index))


def colour(number, dac=dac_entry):
    return tuple(widen(v) for v in dac(ATTRIBUTE_MAP[number & 15]))


def vga_hex(number):
    """Colour `number` of the text palette at full brightness as "rrggbb", as pyte names a
    truecolour cell and xterm's screen dump gives it."""
    return "%02x%02x%02x" % colour(number)


@functools.lru_cache(maxsize=None)
def cell_pixels(ch, attribute, dac=dac_entry):
    fg, bg = colour(attribute & 15, dac), colour((attribute >> 4) & 7, dac)
    rows = []
    for line in range(16):
        dots = GLYPHS[ch][line]
        row = [fg if dots & (0x80 >> x) else bg for x in range(8)]
        row.append(fg if 0xC0 <= ch <= 0xDF and dots & 1 else bg)
        rows.append(row)
    return rows


@functools.lru_cache(maxsize=None)
def screen_image(name):
    """The 2000 (character, attribute) cells of one of the XBin screen files."""
    with open(os.path.join(IMAGES, name), "rb") as f:
        data = f.read()
    assert data[:5] == b"XBIN\x1a" and data[10] == 0, name  # no palette, font or compression
    cells = data[11:11 + 4000]
    return [(cells[i], cells[i + 1]) for i in range(0, 4000, 2)]


WIDTH, HEIGHT = 720, 400
LINE = WIDTH * 3


@functools.lru_cache(maxsize=256)
def picture(image, dac=dac_entry):
    """The 720 x 400 dots the VGA shows for the screen `image`, as RGB bytes, row by row."""
    cells = screen_image(image)
    rows = []
    for row in range(25):
        lines = [_cell_lines(ch, at, dac) for ch, at in cells[row * 80:row * 80 + 80]]
        rows.extend(b"".join(cell[line] for cell in lines) for line in range(16))
    return b"".join(rows)


@functools.lru_cache(maxsize=None)
def _cell_lines(ch, attribute, dac):
    return tuple(bytes(c for dot in line for c in dot) for line in cell_pixels(ch, attribute, dac))


def rgb_of(dot):
    """The 720 x 400 RGB bytes of a picture whose dot (x, y) is `dot(x, y)`."""
    return bytes(c for y in range(HEIGHT) for x in range(WIDTH) for c in dot(x, y))


def wrong_cells(rgb, image, skip=(), dac=dac_entry):
    """The cells (column, row), in reading order, where the 720 x 400 RGB bytes `rgb` differ
    from the VGA's picture of `image` by as much as one dot; `skip`'s cells aside."""
    expected = picture(image, dac)
    wrong = set()
    for y in range(HEIGHT):
        at = y * LINE
        if rgb[at:at + LINE] == expected[at:at + LINE]:
            continue
        row = y // 16
        for column in range(80):
            cell = at + column * 27
            if (column, row) not in skip and rgb[cell:cell + 27] != expected[cell:cell + 27]:
                wrong.add((column, row))
    return sorted(wrong, key=lambda c: (c[1], c[0]))


def fade_level(dot, image, skip=(), checked=(), rgb=None):
    """The fade level at which a picture, `dot(x, y)` its dot's colour (and `rgb` its RGB
    bytes, where the caller has them), shows the screen `image`: the level read from a lit
    dot at full intensity, and then every cell (but `skip`) held against the VGA's picture at
    that level, unless that level is among those `checked` already. Fails naming what
    differs."""
    cells = screen_image(image)
    index = next(i for i, (ch, at) in enumerate(cells)
                 if (i % 80, i // 80) not in skip and any(GLYPHS[ch]) and 63 in dac_entry(ATTRIBUTE_MAP[at & 15]))
    ch, at = cells[index]
    line, x = next((l, x) for l in range(16) for x in range(8) if GLYPHS[ch][l] & (0x80 >> x))
    full = dac_entry(ATTRIBUTE_MAP[at & 15]).index(63)
    shown = dot((index % 80) * 9 + x, (index // 80) * 16 + line)[full]
    assert shown in LEVEL_SHOWN_AS, "%d is no DAC level's colour" % shown
    level = LEVEL_SHOWN_AS[shown]
    if level in checked:
        return level
    palette = faded(level)
    wrong = wrong_cells(rgb_of(dot) if rgb is None else rgb, image, skip, palette)
    if wrong:
        column, row = wrong[0]
        ch, at = cells[row * 80 + column]
        expected = cell_pixels(ch, at, palette)
        got, dots = next((dot(column * 9 + x, row * 16 + line), expected[line][x])
                         for line in range(16) for x in range(9)
                         if dot(column * 9 + x, row * 16 + line) != expected[line][x])
        raise AssertionError("at level %d the cell %s shows %s, not %s" % (level, (column, row), got, dots))
    return level


def shows(dot, image, rgb=None):
    """Whether the picture shows the screen `image` at full brightness."""
    try:
        return fade_level(dot, image, rgb=rgb) == 63
    except AssertionError:
        return False
