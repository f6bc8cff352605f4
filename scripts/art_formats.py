"""What the art scripts share: the game's 16-colour palette, the console fonts
they letter with, and the PNG files they write.

The palette is read from media/display/palette.h, the one the game draws
with, so a picture source and the screen cannot disagree on a colour.
Standard library only, like the scripts that import it.
"""

import gzip
import os
import re
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PALETTE_HEADER = os.path.join(ROOT, "media", "display", "palette.h")
FONT_DIR = "/usr/share/consolefonts"


def read_palette(path=PALETTE_HEADER):
    """The 16 (r, g, b) entries of kPalette in the header, in index order."""
    text = open(path, encoding="utf-8").read()
    body = re.search(r"kPalette\{\{(.*?)\}\};", text, re.S)
    if body is None:
        raise SystemExit(f"{path}: no kPalette{{{{ ... }}}}; initialiser found")
    entries = re.findall(r"\{\s*(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+)\s*\}", body.group(1))
    if len(entries) != 16:
        raise SystemExit(f"{path}: kPalette has {len(entries)} entries, not 16")
    return [tuple(int(v, 16) for v in entry) for entry in entries]


PALETTE = read_palette()


class ConsoleFont:
    """A PSF1 or PSF2 console font: its cell size, the glyph bitmaps (rows of
    (width + 7) // 8 bytes, leftmost pixel in the top bit) and the Unicode
    table from code point to glyph index. Only the single code points of the
    table count; the combining sequences after them are skipped."""

    def __init__(self, path):
        data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        self.table = {}
        if data[:2] == b"\x36\x04":
            mode, self.height = data[2], data[3]
            self.width, count, size, offset = 8, 512 if mode & 1 else 256, data[3], 4
            if mode & 2:
                self._read_table_psf1(data[offset + count * size:], count)
        elif data[:4] == b"\x72\xb5\x4a\x86":
            _, _, offset, flags, count, size, self.height, self.width = struct.unpack("<IIIIIIII", data[:32])
            if flags & 1:
                self._read_table_psf2(data[offset + count * size:], count)
        else:
            raise SystemExit(f"{path}: not a PSF font")
        self.glyphs = [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]

    def _read_table_psf1(self, table, count):
        index, pos, in_sequence = 0, 0, False
        while index < count and pos + 1 < len(table):
            (value,) = struct.unpack_from("<H", table, pos)
            pos += 2
            if value == 0xFFFF:
                index += 1
                in_sequence = False
            elif value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                self.table.setdefault(value, index)

    def _read_table_psf2(self, table, count):
        entries = table.split(b"\xff")
        for index in range(min(count, len(entries))):
            for char in entries[index].split(b"\xfe")[0].decode("utf-8", "ignore"):
                self.table.setdefault(ord(char), index)


def console_font(name):
    """The font of that name (without .psf.gz) from Debian's console-setup-linux."""
    return ConsoleFont(os.path.join(FONT_DIR, name + ".psf.gz"))


def png_bytes(width, height, raw, colour_type):
    """A PNG file of 8-bit samples from raw scanlines, each led by its filter
    byte (colour type 2 RGB, 6 RGBA), compressed at level 9."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def png_pixels(data):
    """The decompressed scanlines of a PNG file (all its IDAT chunks), or None."""
    pos, idat = 8, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    try:
        return zlib.decompress(idat)
    except zlib.error:
        return None
