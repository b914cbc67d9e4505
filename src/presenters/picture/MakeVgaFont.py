#!/usr/bin/env python3
"""Turns a PSF console font into the VGA character generator's 8 x 16 glyphs, in code page
437 order, as constant data.

    MakeVgaFont.py FONT.psf.gz CP437TABLE.inc OUT.cpp

Each code page 437 byte's glyph is found through the font's Unicode table (the byte's code
point as Cp437Table.inc gives it), so a font whose glyphs are stored in another order still
lands right. A byte the font has no glyph for fails the build rather than show a blank.
"""
import gzip
import re
import sys

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF2_MAGIC = b"\x72\xb5\x4a\x86"


def read_psf(data):
    """Glyph bitmaps and, per glyph, the code points it shows."""
    if data[:2] == PSF1_MAGIC:
        mode, height = data[2], data[3]
        count = 512 if mode & PSF1_MODE512 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos = 4 + count * height
        codes = [set() for _ in range(count)]
        if mode & PSF1_MODEHASTAB:
            for i in range(count):
                in_sequence = False
                while True:
                    value = int.from_bytes(data[pos:pos + 2], "little")
                    pos += 2
                    if value == 0xFFFF:
                        break
                    if value == 0xFFFE:
                        in_sequence = True  # combining sequences follow; not single glyphs
                    elif not in_sequence:
                        codes[i].add(value)
        return height, 8, glyphs, codes
    if data[:4] == PSF2_MAGIC:
        header = [int.from_bytes(data[i:i + 4], "little") for i in range(0, 32, 4)]
        _, _, size, flags, count, per_glyph, height, width = header
        glyphs = [data[size + i * per_glyph:size + (i + 1) * per_glyph] for i in range(count)]
        pos = size + count * per_glyph
        codes = [set() for _ in range(count)]
        if flags & 1:
            for i in range(count):
                end = data.index(b"\xff", pos)
                text = data[pos:end].split(b"\xfe")[0].decode("utf-8")
                codes[i].update(ord(c) for c in text)
                pos = end + 1
        return height, width, glyphs, codes
    raise SystemExit("not a PSF font")


def read_cp437_table(path):
    with open(path) as f:
        values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{4})", f.read())]
    if len(values) != 256:
        raise SystemExit(f"{path}: expected 256 code points, found {len(values)}")
    return values


def cp437_glyphs(font_path, table_path):
    """The font's 8 x 16 glyphs for bytes 00h-0FFh, each 16 bytes."""
    with open(font_path, "rb") as f:
        raw = f.read()
    data = gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw
    height, width, glyphs, codes = read_psf(data)
    if (width, height) != (8, 16):
        raise SystemExit(f"{font_path}: {width} x {height} glyphs, the VGA's are 8 x 16")
    by_code = {}
    for index, points in enumerate(codes):
        for cp in points:
            by_code.setdefault(cp, index)
    result = []
    for byte, cp in enumerate(read_cp437_table(table_path)):
        # Byte 00h shows a blank cell; 0FFh is the no-break space.
        index = by_code.get(cp if cp != 0 else 0x20)
        if index is None and not any(codes):
            index = byte  # a font without a Unicode table is taken as stored in CP437 order
        if index is None:
            raise SystemExit(f"{font_path}: no glyph for byte {byte:02X}h (U+{cp:04X})")
        result.append(bytes(glyphs[index]) if cp != 0 else bytes(16))
    return result


def main():
    font_path, table_path, out_path = sys.argv[1:4]
    rows = []
    for byte, glyph in enumerate(cp437_glyphs(font_path, table_path)):
        rows.append("    {" + ", ".join(f"0x{b:02X}" for b in glyph) + f"}},  // {byte:02X}")
    with open(out_path, "w") as out:
        out.write("// Generated at build time from the console font; not to be edited.\n")
        out.write('#include "presenters/picture/VgaFont.h"\n\nnamespace presenters::picture {\n\n')
        out.write("const std::uint8_t kVgaFont[256][kGlyphHeight] = {\n")
        out.write("\n".join(rows))
        out.write("\n};\n\n}  // namespace presenters::picture\n")


if __name__ == "__main__":
    main()
