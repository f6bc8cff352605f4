#!/usr/bin/env python3
"""Writes media/display/font_data.cpp: the 8x8 and 8x16 code page 437 character sets.

The glyphs come from the VGA-style Linux console fonts of Debian's
console-setup-linux package (Uni2-VGA8, Uni2-VGA16 and FullGreek-VGA16, PSF1
with a Unicode table). Each code page 437 code is mapped to its Unicode character and the
glyph for that character is taken from the font. Where one size lacks a
character, the glyph of the other size is scaled; the shade and block
characters are generated, since they are patterns rather than letters.

The generated file is committed, so a build needs no font package. Run
again only to regenerate it:

    scripts/make_fonts.py [--fonts /usr/share/consolefonts] [--out media/display/font_data.cpp]
"""

import argparse
import gzip
import os
import struct
import sys

# Code page 437 codes 0x01-0x1F and 0x7F are shown as symbols on the PC
# display, not as control characters; Python's cp437 codec maps them to
# controls, so the display characters are listed here.
LOW_SYMBOLS = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302  # code 0x7F
# Fonts that lack the pointer triangles of 0x10 and 0x11 often carry the
# equivalent geometric shapes.
ALTERNATES = {0x25BA: [0x25B6], 0x25C4: [0x25C0]}

# Font files per cell height, in order of preference. The second 8x16 font is
# drawn from the same source as the first and adds most display symbols of
# codes 0x01-0x1F, which Uni2-VGA16 lacks.
FONT_FILES = {
    8: ["Uni2-VGA8.psf.gz"],
    16: ["Uni2-VGA16.psf.gz", "FullGreek-VGA16.psf.gz"],
}


def cp437_unicode(code):
    if code < 0x20:
        return LOW_SYMBOLS[code]
    if code == 0x7F:
        return HOUSE
    return ord(bytes([code]).decode("cp437"))


def read_psf1(path):
    """Returns (height, glyphs, {unicode: glyph index})."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[0:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
    table = {}
    if mode & 2:
        pos = 4 + count * height
        index = 0
        in_sequence = False
        while index < count and pos + 1 < len(data):
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == 0xFFFF:
                index += 1
                in_sequence = False
            elif value == 0xFFFE:
                in_sequence = True  # the rest of this entry are combining sequences
            elif not in_sequence:
                table.setdefault(value, index)
    return height, glyphs, table


def block_glyph(code, height):
    """The shade and block characters, generated as the VGA shows them."""
    half = height // 2
    if code in (0xB0, 0xB1, 0xB2):
        pairs = {0xB0: (0x22, 0x88), 0xB1: (0x55, 0xAA), 0xB2: (0xDD, 0x77)}[code]
        return bytes(pairs[row % 2] for row in range(height))
    if code == 0xDB:
        return bytes([0xFF] * height)
    if code == 0xDC:
        return bytes([0x00] * half + [0xFF] * (height - half))
    if code == 0xDD:
        return bytes([0xF0] * height)
    if code == 0xDE:
        return bytes([0x0F] * height)
    if code == 0xDF:
        return bytes([0xFF] * half + [0x00] * (height - half))
    return None


def scale_rows(glyph, height):
    """Scales a glyph to the given height: rows doubled, or pairs of rows merged."""
    if len(glyph) == height:
        return glyph
    if len(glyph) * 2 == height:
        return bytes(row for row in glyph for _ in range(2))
    if len(glyph) == height * 2:
        return bytes(glyph[2 * i] | glyph[2 * i + 1] for i in range(height))
    raise ValueError("unsupported scaling")


BLOCK_CODES = (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF)


def find_glyph(char, candidates):
    """The first glyph for char or one of its alternates in (glyphs, table) pairs."""
    for wanted in [char] + ALTERNATES.get(char, []):
        for glyphs, table in candidates:
            if wanted in table:
                return glyphs[table[wanted]]
    return None


def build_set(height, fonts):
    """256 glyphs of the given height; fonts maps height to [(glyphs, table)]."""
    result = []
    scaled = []
    for code in range(256):
        if code in BLOCK_CODES:
            result.append(block_glyph(code, height))
            continue
        if code == 0x00 or code == 0x20 or code == 0xFF:
            result.append(bytes(height))  # blank cells
            continue
        char = cp437_unicode(code)
        glyph = find_glyph(char, fonts[height])
        if glyph is not None:
            result.append(glyph)
            continue
        for other_height, candidates in fonts.items():
            glyph = find_glyph(char, candidates) if other_height != height else None
            if glyph is not None:
                result.append(scale_rows(glyph, height))
                scaled.append(code)
                break
        else:
            sys.exit(f"code {code:#04x} (U+{char:04X}) is in no font")
    return result, scaled


def c_array(name, glyphs):
    lines = [f"const uint8_t {name}[256][{len(glyphs[0])}] = {{"]
    for code, glyph in enumerate(glyphs):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        lines.append(f"    {{{body}}},  // {code:#04x}")
    lines.append("};")
    return "\n".join(lines)


HEADER = """\
// Generated by scripts/make_fonts.py; do not edit by hand.
//
// Code page 437 character sets in 8x8 and 8x16 cells, one byte per row,
// bit 7 the leftmost pixel. Glyphs taken from the Uni2-VGA8 and Uni2-VGA16
// console fonts (the symbols of codes 01-1F of the 8x16 set from
// FullGreek-VGA16) of Debian's console-setup-linux package, whose copyright
// file says the console fonts are public domain; the 8x16 glyphs derive from
// u_vga16.bdf, (c) 2000, 2001 Dmitry Bolkhovityanov, MIT-style licence.
// Each code is looked up through its Unicode character. Scaled from the other
// size for lack of a glyph: 8x8 {scaled8}; 8x16 {scaled16}. The shade and
// block characters (B0-B2, DB-DF) are generated patterns.

#include <cstdint>

#include "media/display/font.h"

namespace media {{
namespace {{

{array8}

{array16}

}}  // namespace

const uint8_t* glyph8x8(uint8_t code) {{ return kFont8x8[code]; }}
const uint8_t* glyph8x16(uint8_t code) {{ return kFont8x16[code]; }}

}}  // namespace media
"""


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("--out", default=os.path.join(root, "media", "font_data.cpp"))
    args = parser.parse_args()

    fonts = {}
    for height, names in FONT_FILES.items():
        for name in names:
            font_height, glyphs, table = read_psf1(os.path.join(args.fonts, name))
            if font_height != height:
                sys.exit(f"{name}: cells are {font_height} rows, expected {height}")
            fonts.setdefault(height, []).append((glyphs, table))
    set8, scaled8 = build_set(8, fonts)
    set16, scaled16 = build_set(16, fonts)

    def names(codes):
        return ", ".join(f"{c:02X}" for c in codes) or "none"

    text = HEADER.format(scaled8=names(scaled8), scaled16=names(scaled16),
                         array8=c_array("kFont8x8", set8), array16=c_array("kFont8x16", set16))
    with open(args.out, "w") as out:
        out.write(text)
    print(f"wrote {args.out}; scaled 8x8: {names(scaled8)}; scaled 8x16: {names(scaled16)}")


if __name__ == "__main__":
    main()
