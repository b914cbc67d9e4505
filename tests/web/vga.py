"""What a VGA shows for a screen image, worked out here on its own from the hardware's
rules, to hold the page's canvas against: the console font's glyphs, the ninth column, the
power-on DAC through the attribute map."""

import importlib.util
import os

from page import TOP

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
    return (six * 255 + 31) // 63


def colour(number, dac=dac_entry):
    return tuple(widen(v) for v in dac(ATTRIBUTE_MAP[number & 15]))


def cell_pixels(ch, attribute):
    fg, bg = colour(attribute & 15), colour((attribute >> 4) & 7)
    rows = []
    for line in range(16):
        dots = GLYPHS[ch][line]
        row = [fg if dots & (0x80 >> x) else bg for x in range(8)]
        row.append(fg if 0xC0 <= ch <= 0xDF and dots & 1 else bg)
        rows.append(row)
    return rows


def screen_image(name):
    """The 2000 (character, attribute) cells of one of the XBin screen files."""
    with open(os.path.join(IMAGES, name), "rb") as f:
        data = f.read()
    assert data[:5] == b"XBIN\x1a" and data[10] == 0, name  # no palette, font or compression
    cells = data[11:11 + 4000]
    return [(cells[i], cells[i + 1]) for i in range(0, 4000, 2)]
