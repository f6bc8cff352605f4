#!/usr/bin/env python3
"""Writes the application icons dist/icons/NxN.png from the pixel art in art/icons/.

art/icons/icon16.txt and icon32.txt hold one character per pixel: a hex digit
is a colour of the game's 16-colour palette, "." is transparent. The 16 and 32
pixel icons are written as drawn; 48 is the 16 pixel icon scaled by 3, and 64,
128 and 256 are the 32 pixel icon scaled by 2, 4 and 8, every pixel repeated,
so no size is blurred. The PNG files are committed, so a build needs no Python.

    scripts/make_icons.py            # rewrite dist/icons/
    scripts/make_icons.py --check    # exit 1 if dist/icons/ differs from the art
"""

import os
import sys

from art_formats import PALETTE, png_bytes, png_pixels

# Output size: (drawn icon, whole scale factor).
SIZES = {16: (16, 1), 32: (32, 1), 48: (16, 3), 64: (32, 2), 128: (32, 4), 256: (32, 8), 192: (32, 6), 512: (32, 16)}
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_art(size):
    path = os.path.join(ROOT, "art", "icons", f"icon{size}.txt")
    rows = open(path, encoding="ascii").read().split("\n")[:size]
    if len(rows) != size or any(len(r) != size for r in rows):
        sys.exit(f"{path}: needs {size} rows of {size} characters")
    pixels = []
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == ".":
                pixels.append((0, 0, 0, 0))
            elif c in "0123456789abcdef":
                pixels.append(PALETTE[int(c, 16)] + (255,))
            else:
                sys.exit(f"{path}: row {y + 1}, column {x + 1}: '{c}' is neither a hex digit nor '.'")
    return pixels


def scanlines(pixels, size, factor):
    """Raw PNG scanlines (filter type 0) of the icon scaled by factor."""
    out = bytearray()
    for y in range(size):
        line = bytearray([0])
        for x in range(size):
            line += bytes(pixels[y * size + x]) * factor
        out += bytes(line) * factor
    return bytes(out)


def main():
    check = sys.argv[1:] == ["--check"]
    art = {16: read_art(16), 32: read_art(32)}
    out_dir = os.path.join(ROOT, "dist", "icons")
    os.makedirs(out_dir, exist_ok=True)
    stale = []
    for size, (drawn, factor) in SIZES.items():
        raw = scanlines(art[drawn], drawn, factor)
        path = os.path.join(out_dir, f"{size}x{size}.png")
        if check:
            # Compares pixels, not bytes: another zlib may compress differently.
            if not os.path.exists(path) or png_pixels(open(path, "rb").read()) != raw:
                stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(png_bytes(size, size, raw, 6))
    if stale:
        sys.exit("not made from art/icons/ (run scripts/make_icons.py): " + " ".join(stale))


if __name__ == "__main__":
    main()
