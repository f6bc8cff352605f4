#!/usr/bin/env python3
"""Draws the game's ten pictures as PNG sources in the 16 palette colours.

Run from anywhere: tools/artgen/artgen.py [OUTDIR]  (default: art/ of the
repository). Only the standard library is used; lettering comes from the
console fonts of console-setup (PSF files under /usr/share/consolefonts).
scripts/build_data.sh turns the PNGs into the game's data files.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from art_formats import PALETTE, console_font, png_bytes  # noqa: E402

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


class Canvas:
    def __init__(self, w, h, fill=BLACK):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h and c is not None:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, light, dark):
        self.rect(x0, y0, x1, y0, light)
        self.rect(x0, y0, x0, y1, light)
        self.rect(x0, y1, x1, y1, dark)
        self.rect(x1, y0, x1, y1, dark)

    def dither(self, x0, y0, x1, y1, a, b, level):
        """Mixes colour b into a at level/16, ordered so the mix looks even."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y][x] = b if BAYER4[y % 4][x % 4] < level else a

    def disc(self, cx, cy, r, c, aspect=1.0):
        for y in range(int(cy - r / aspect) - 1, int(cy + r / aspect) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + ((y - cy) * aspect) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r0, r1, c, aspect=1.0):
        for y in range(int(cy - r1 / aspect) - 1, int(cy + r1 / aspect) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = math.sqrt((x - cx) ** 2 + ((y - cy) * aspect) ** 2)
                if r0 <= d <= r1:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def blit(self, other, x0, y0, transparent=None):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c != transparent:
                    self.set(x0 + x, y0 + y, c)

    def write_png(self, path):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for c in row:
                raw.extend(PALETTE[c])
        with open(path, "wb") as f:
            f.write(png_bytes(self.w, self.h, bytes(raw), 2))


class Font:
    """A console font's glyphs as rows of 0/1 pixels."""

    def __init__(self, name):
        self.font = console_font(name)
        self.width, self.height = self.font.width, self.font.height
        self.row_bytes = (self.width + 7) // 8

    def glyph(self, ch):
        table = self.font.table
        bitmap = self.font.glyphs[table.get(ord(ch), table.get(ord("?"), 0))]
        rows = []
        for y in range(self.height):
            value = int.from_bytes(bitmap[y * self.row_bytes: (y + 1) * self.row_bytes], "big")
            total = self.row_bytes * 8
            rows.append([(value >> (total - 1 - x)) & 1 for x in range(self.width)])
        return rows


def text_mask(font, text, scale=1, spacing=0, smooth=False):
    """The text as a 0/1 mask, each glyph scaled up (smoothed by Scale2x)."""
    glyphs = [font.glyph(ch) for ch in text]
    w = len(text) * (font.width + spacing)
    mask = [[0] * w for _ in range(font.height)]
    for i, g in enumerate(glyphs):
        for y in range(font.height):
            for x in range(font.width):
                if g[y][x]:
                    mask[y][i * (font.width + spacing) + x] = 1
    if smooth:
        while scale >= 2 and scale % 2 == 0:
            mask = scale2x(mask)
            scale //= 2
    if scale > 1:
        mask = [[v for v in row for _ in range(scale)] for row in mask for _ in range(scale)]
    return trim_columns(mask)


def trim_columns(mask):
    cols = [x for x in range(len(mask[0])) if any(row[x] for row in mask)]
    if not cols:
        return mask
    return [row[cols[0]: cols[-1] + 1] for row in mask]


def scale2x(mask):
    h, w = len(mask), len(mask[0])
    out = [[0] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            p = mask[y][x]
            a = mask[y - 1][x] if y > 0 else 0
            b = mask[y][x + 1] if x + 1 < w else 0
            c = mask[y][x - 1] if x > 0 else 0
            d = mask[y + 1][x] if y + 1 < h else 0
            e0 = c if (c == a and c != d and a != b) else p
            e1 = b if (a == b and a != c and b != d) else p
            e2 = c if (d == c and d != b and c != a) else p
            e3 = b if (b == d and b != a and d != c) else p
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return out


def draw_mask(cv, mask, x0, y0, colour_at, outline=None, shadow=None, shadow_offset=(2, 2)):
    """Draws the mask at (x0, y0): optional drop shadow, a one-pixel outline,
    then the letters, each pixel coloured by colour_at(x, y) (mask-relative)."""
    h, w = len(mask), len(mask[0])
    if shadow is not None:
        dx, dy = shadow_offset
        for y in range(h):
            for x in range(w):
                if mask[y][x]:
                    for ox in range(-1, 2):
                        for oy in range(-1, 2):
                            cv.set(x0 + x + dx + ox, y0 + y + dy + oy, shadow)
    if outline is not None:
        for y in range(h):
            for x in range(w):
                if mask[y][x]:
                    for ox, oy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, 1), (-1, 1), (1, -1)):
                        cv.set(x0 + x + ox, y0 + y + oy, outline)
    for y in range(h):
        for x in range(w):
            if mask[y][x]:
                cv.set(x0 + x, y0 + y, colour_at(x, y))


def mask_width(mask):
    return len(mask[0])


def solid(c):
    return lambda x, y: c


def noise(x, y, seed=0):
    """A repeatable pseudo-random value in 0..255 for a pixel."""
    n = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) & 0xFF


# ---------------------------------------------------------------- tiles

def floor_tile():
    """Dark stone slabs, quiet enough that walls, boxes and the player stand out."""
    cv = Canvas(40, 40, DGREY)
    for y in range(40):
        for x in range(40):
            n = noise(x, y, 1)
            if n < 22:
                cv.set(x, y, BLACK)
            elif n > 250:
                cv.set(x, y, LGREY)
    for s in (0, 20):
        cv.rect(0, s, 39, s, BLACK)
        cv.rect(s, 0, s, 39, BLACK)
        cv.rect(1, s + 1, 39, s + 1, LGREY if s == 0 else DGREY)
    for sy in (0, 20):
        for sx in (0, 20):
            cv.rect(sx + 1, sy + 1, sx + 19, sy + 1, LGREY)
            cv.rect(sx + 1, sy + 1, sx + 1, sy + 19, LGREY)
            for x in range(sx + 2, sx + 20):
                if noise(x, sy, 7) < 110:
                    cv.set(x, sy + 1, DGREY)
    return cv


def wall_tile():
    """Shaded red bricks in running bond; the pattern joins across tiles."""
    cv = Canvas(40, 40, DGREY)
    for r in range(4):
        top = r * 10
        offset = 0 if r % 2 == 0 else 10
        for x in range(40):
            k = (x - offset) % 20  # 0 is the joint between two bricks
            if k == 0:
                continue
            for y in range(top, top + 9):
                if y == top or k == 1:
                    c = LRED
                elif y == top + 8 or k == 19:
                    c = BROWN
                else:
                    n = noise(x, y, 3 + r)
                    c = BROWN if n < 28 else LRED if n > 244 else RED
                cv.set(x, y, c)
        for x in range(40):  # mortar a shade darker under each brick row
            if noise(x, top + 9, 9) < 60:
                cv.set(x, top + 9, BLACK)
    return cv


CLEAR = -1  # not a colour: where a sprite lets its background through


def box_tile(cv):
    """A wooden crate with a frame, planks and a diagonal brace."""
    x0, y0, x1, y1 = 3, 3, 36, 36
    cv.rect(x0 + 2, y0 + 2, x1 + 2, y1 + 2, BLACK)  # shadow on the floor
    cv.rect(x0, y0, x1, y1, BROWN)
    for x in range(x0 + 5, x1 - 4):  # vertical planks
        if (x - x0 - 5) % 7 == 6:
            cv.rect(x, y0 + 5, x, y1 - 5, BLACK)
        elif (x - x0 - 5) % 7 == 0:
            cv.rect(x, y0 + 5, x, y1 - 5, YELLOW if x % 2 else BROWN)
    for y in range(y0 + 5, y1 - 4):
        for x in range(x0 + 5, x1 - 4):
            if cv.get(x, y) == BROWN and noise(x, y, 11) < 30:
                cv.set(x, y, RED)
    for i in range(y1 - y0 - 9):  # brace from bottom left to top right
        bx = x0 + 5 + i
        by = y1 - 5 - i
        for w in range(-2, 3):
            cv.set(bx + w, by, BROWN)
        cv.set(bx - 3, by, YELLOW)
        cv.set(bx + 3, by, BLACK)
    cv.frame(x0, y0, x1, y1, BLACK)
    cv.frame(x0 + 4, y0 + 4, x1 - 4, y1 - 4, BLACK)
    cv.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 1, YELLOW)
    cv.rect(x0 + 1, y0 + 1, x0 + 1, y1 - 1, YELLOW)
    cv.rect(x0 + 1, y1 - 1, x1 - 1, y1 - 1, RED)
    cv.rect(x1 - 1, y0 + 1, x1 - 1, y1 - 1, RED)
    for nx, ny in ((x0 + 2, y0 + 2), (x1 - 2, y0 + 2), (x0 + 2, y1 - 2), (x1 - 2, y1 - 2)):
        cv.set(nx, ny, WHITE)
    return cv


def target_tile(cv):
    """A red and white goal ring."""
    cx = cy = 19.5
    cv.disc(cx + 1.5, cy + 1.5, 16, BLACK)
    for r, c in ((16, BLACK), (15, RED), (12.5, WHITE), (9.5, LRED), (6.5, WHITE), (3.5, RED)):
        cv.disc(cx, cy, r, c)
    for x in range(40):  # light from the top left
        for y in range(40):
            d = math.hypot(x - cx, y - cy)
            if 13 < d < 15 and x + y < 30:
                cv.set(x, y, LRED)
    return cv


def player_tile(cv):
    """The warehouse worker: hard hat, a friendly face, blue overalls."""
    sprite = [
        "..............KKKKKKKK..............",
        "............KKYYYYYYWWKK............",
        "...........KYYYYYYYYYWWYK...........",
        "..........KYYYYYYYYYYYYYYK..........",
        "..........KYYYYYYYYYYYYYBK..........",
        ".........KYYYYYYYYYYYYYYBBK.........",
        ".......KKKKKKKKKKKKKKKKKKKKKK.......",
        ".......KYYYYYYYYYYYYYYYYYYBBK.......",
        "........KKKKKKKKKKKKKKKKKKKK........",
        "..........KSSSSSSSSSSSSSSK..........",
        "..........KSWWKSSSSSSWWKSK..........",
        "..........KSWKKSSSSSSWKKSK..........",
        "..........KSSSSSSRRSSSSSSK..........",
        "..........KSSSSSSSSSSSSSSK..........",
        "..........KSSRKSSSSSSKRSSK..........",
        "...........KSSRKKKKKKRSSK...........",
        "............KKSSSSSSSSKK............",
        "..........KKKKKKSSSSKKKKKK..........",
        "........KKCCCCKKKKKKKKCCCCKK........",
        ".......KCCCCCKBBBBBBBBKCCCCCK.......",
        "......KCCCCCKBLBBBBBBLBKCCCCCK......",
        "......KCCCKKBBYBBBBBBYBBKKCCCK......",
        "......KCCK.KBBBBBBBBBBBBK.KCCK......",
        "......KSSK.KBBBBBBBBBBBBK.KSSK......",
        "......KSSK.KBBBBLLBBBBBBK.KSSK......",
        ".......KK..KBBBBLLBBBBBBK..KK.......",
        "...........KBBBBBBBBBBBBK...........",
        "...........KBBBBBKKBBBBBK...........",
        "...........KBBBBK..KBBBBK...........",
        "...........KBBBBK..KBBBBK...........",
        "...........KBBBBK..KBBBBK...........",
        "..........KKRRRRK..KRRRRKK..........",
        ".........KRRRRRRK..KRRRRRRK.........",
        ".........KKKKKKKK..KKKKKKKK.........",
    ]
    colours = {"K": BLACK, "Y": YELLOW, "W": WHITE, "B": BLUE, "L": LBLUE, "S": LRED,
               "R": BROWN, "C": CYAN}
    for y, row in enumerate(sprite):
        for x, ch in enumerate(row):
            if ch != ".":
                cv.set(x + 2, y + 3, colours[ch])
    # a soft shadow under the boots
    for x in range(10, 30):
        if cv.get(x, 37) not in (BLACK, CLEAR) and noise(x, 37, 5) < 160:
            cv.set(x, 37, BLACK)
    return cv


MENU_PANEL = BLUE  # the colour under the cursor at all three items


def cursor_tile():
    """A pointing arrow; it is put with XOR, so each pixel holds the wanted
    colour XOR the menu panel beneath, and 0 where the panel shows through."""
    w, h = 40, 24
    want = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            head = 18 <= x <= 36 and abs(y - 11.5) <= (36 - x) * 0.62
            shaft = 3 <= x < 19 and 8 <= y <= 15
            if head or shaft:
                want[y][x] = YELLOW
    for y in range(h):  # outline and shading
        for x in range(w):
            if want[y][x] is None:
                for ox, oy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                    xx, yy = x + ox, y + oy
                    if 0 <= xx < w and 0 <= yy < h and want[yy][xx] == YELLOW:
                        want[y][x] = BLACK
                        break
    for y in range(h):
        for x in range(w):
            if want[y][x] == YELLOW:
                if y > 0 and want[y - 1][x] == BLACK:
                    want[y][x] = WHITE
                elif y + 1 < h and want[y + 1][x] == BLACK:
                    want[y][x] = BROWN
    cv = Canvas(w, h, 0)
    for y in range(h):
        for x in range(w):
            if want[y][x] is not None:
                cv.set(x, y, want[y][x] ^ MENU_PANEL)
    return cv


# ---------------------------------------------------------------- screens

def sky(cv, y0, y1, bands):
    """A dithered vertical blend through the given colours."""
    span = y1 - y0
    steps = len(bands) - 1
    for y in range(y0, y1 + 1):
        t = (y - y0) / max(span, 1) * steps
        i = min(int(t), steps - 1)
        level = int((t - i) * 16)
        for x in range(cv.w):
            cv.set(x, y, bands[i + 1] if BAYER4[y % 4][x % 4] < level else bands[i])


def gradient(colours, height):
    """Letter colours by row: each colour for a band, dithered at the seams."""
    def at(x, y):
        t = y / max(height - 1, 1) * (len(colours) - 1)
        i = min(int(t), len(colours) - 2)
        level = int((t - i) * 16)
        return colours[i + 1] if BAYER4[y % 4][x % 4] < level else colours[i]
    return at


def centred(cv, mask):
    return (cv.w - mask_width(mask)) // 2


def title_picture(tiles, sprites):
    cv = Canvas(320, 200, BLUE)
    sky(cv, 0, 159, [BLUE, BLUE, LBLUE, LCYAN])
    for i in range(48):  # a few stars in the dark top
        x, y = noise(i, 0, 21) * 320 // 256, noise(i, 1, 21) * 44 // 256
        if cv.get(x, y) == BLUE:
            cv.set(x, y, WHITE if i % 3 else LCYAN)
    big = Font("Uni2-TerminusBold24x12")
    large = Font("Uni2-TerminusBold32x16")
    small = Font("Uni2-VGA8")
    word1 = text_mask(big, "Brinkels", scale=2, smooth=True)
    draw_mask(cv, word1, centred(cv, word1), 6, gradient([WHITE, YELLOW, YELLOW, LRED, RED], len(word1)),
              outline=BLACK, shadow=BLUE, shadow_offset=(3, 3))
    word2 = text_mask(large, "Quaderrollen", spacing=1)
    draw_mask(cv, word2, centred(cv, word2), 60, gradient([WHITE, LCYAN, LCYAN, CYAN], len(word2)),
              outline=BLACK, shadow=BLUE, shadow_offset=(2, 2))
    sub = text_mask(small, "Ein Denkspiel mit Kisten")
    draw_mask(cv, sub, centred(cv, sub), 102, solid(WHITE), outline=BLUE)
    # the warehouse: wall pillars at both ends, the worker at a crate, a goal
    for i, name in enumerate(["mauer", "boden", "weser", "kiste", "boden", "boden", "abstp", "mauer"]):
        cv.blit(tiles[name], i * 40, 160)
    cv.blit(tiles["mauer"], 0, 120)
    cv.blit(tiles["mauer"], 280, 120)
    return cv


def stone_backdrop(cv):
    for y in range(cv.h):  # dark stone blocks
        r = y // 10
        for x in range(cv.w):
            k = (x - (0 if r % 2 == 0 else 10)) % 20
            if y % 10 == 9 or k == 0:
                c = BLACK
            elif y % 10 == 0 or k == 1:
                c = DGREY if noise(x, y, 2) < 200 else LGREY
            else:
                c = DGREY if noise(x, y, 4) < 40 else BLACK
            cv.set(x, y, c)


def menu_picture(tiles, sprites):
    cv = Canvas(320, 200, BLACK)
    stone_backdrop(cv)
    large = Font("Uni2-TerminusBold32x16")
    label = Font("Uni2-TerminusBold16")
    small = Font("Uni2-VGA8")
    head = text_mask(large, "Hauptmen\u00fc", spacing=1)
    draw_mask(cv, head, centred(cv, head), 4, gradient([WHITE, YELLOW, YELLOW, BROWN], len(head)),
              outline=BLACK, shadow=BLACK, shadow_offset=(2, 2))
    # the panel that carries the three items; the cursor sits on its colour
    x0, y0, x1, y1 = 140, 46, 304, 160
    cv.rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, BLACK)
    cv.rect(x0, y0, x1, y1, MENU_PANEL)
    cv.bevel(x0, y0, x1, y1, LBLUE, BLACK)
    cv.frame(x0 + 3, y0 + 3, x1 - 3, y1 - 3, LCYAN)
    cv.bevel(x0 + 4, y0 + 4, x1 - 4, y1 - 4, BLACK, LBLUE)
    for text, cursor_y in MENU_ITEMS:
        mask = text_mask(label, text, spacing=1)
        draw_mask(cv, mask, 196, cursor_y + 4, gradient([WHITE, WHITE, LCYAN], len(mask)), shadow=BLACK,
                  shadow_offset=(1, 1))
    hint = text_mask(small, "\u2191\u2193 w\u00e4hlen  Enter: los", spacing=0)
    draw_mask(cv, hint, x0 + (x1 - x0 - mask_width(hint)) // 2 + 1, 170, solid(LGREY), outline=BLACK)
    # the worker at a stack of crates on the left
    for i in range(3):
        cv.blit(tiles["boden"], i * 40, 160)
    cv.blit(sprites["kiste"], 6, 121, CLEAR)
    cv.blit(sprites["kiste"], 44, 121, CLEAR)
    cv.blit(sprites["kiste"], 25, 83, CLEAR)
    cv.blit(sprites["weser"], 84, 121, CLEAR)
    return cv


MENU_ITEMS = (("Neues Spiel", 60), ("Weiter", 90), ("Ende", 125))


def firework(cv, cx, cy, r, colours, seed):
    for i in range(28):
        a = i / 28 * 2 * math.pi + seed
        for k, c in enumerate(colours):
            d = r * (0.45 + 0.2 * k)
            x, y = round(cx + d * math.cos(a)), round(cy + d * math.sin(a) / 1.2)
            if noise(i, k, seed) < 220:
                cv.set(x, y, c)
    cv.set(cx, cy, WHITE)


def trophy(cv, cx, top):
    """A golden cup on a plinth."""
    for y in range(top, top + 22):  # the bowl
        half = 15 - (y - top) * (y - top) / 40
        for x in range(int(cx - half), int(cx + half) + 1):
            c = YELLOW if x < cx + half / 3 else BROWN
            if x < cx - half + 3:
                c = WHITE if y < top + 12 else YELLOW
            cv.set(x, y, c)
    cv.rect(int(cx - 15), top, int(cx + 15), top + 1, WHITE)
    for side in (-1, 1):  # handles
        cv.ring(cx + side * 16, top + 7, 3, 5, YELLOW if side < 0 else BROWN)
    cv.rect(cx - 2, top + 22, cx + 2, top + 28, BROWN)
    cv.rect(cx - 2, top + 22, cx - 1, top + 28, YELLOW)
    cv.rect(cx - 9, top + 29, cx + 9, top + 33, BROWN)
    cv.rect(cx - 9, top + 29, cx + 9, top + 29, YELLOW)
    cv.rect(cx - 12, top + 34, cx + 12, top + 38, DGREY)
    cv.rect(cx - 12, top + 34, cx + 12, top + 34, LGREY)


def victory_picture(tiles, sprites):
    cv = Canvas(320, 200, BLACK)
    sky(cv, 0, 150, [BLACK, BLACK, BLUE])
    for i in range(90):
        x, y = noise(i, 3, 31) * 320 // 256, noise(i, 4, 31) * 150 // 256
        cv.set(x, y, (WHITE, LGREY, YELLOW, LCYAN)[i % 4])
    firework(cv, 40, 36, 30, [LRED, YELLOW, WHITE], 1)
    firework(cv, 282, 30, 28, [LGREEN, LCYAN, WHITE], 2)
    firework(cv, 262, 118, 20, [LMAGENTA, LRED, YELLOW], 3)
    firework(cv, 52, 120, 18, [LCYAN, LBLUE, WHITE], 4)
    big = Font("Uni2-TerminusBold24x12")
    label = Font("Uni2-TerminusBold16")
    small = Font("Uni2-VGA8")
    word = text_mask(big, "Geschafft!", scale=2, smooth=True)
    draw_mask(cv, word, centred(cv, word), 8, gradient([WHITE, YELLOW, YELLOW, LRED, RED], len(word)),
              outline=BLACK, shadow=MAGENTA, shadow_offset=(3, 3))
    line1 = text_mask(label, "Herzlichen Gl\u00fcckwunsch!", spacing=0)
    draw_mask(cv, line1, centred(cv, line1), 62, solid(WHITE), outline=BLACK)
    line2 = text_mask(label, "Alle 22 Level gel\u00f6st.", spacing=0)
    draw_mask(cv, line2, centred(cv, line2), 80, solid(LCYAN), outline=BLACK)
    trophy(cv, 160, 104)
    for i, name in enumerate(["mauer", "mauer", "boden", "boden", "boden", "boden", "mauer", "mauer"]):
        cv.blit(tiles[name], i * 40, 150)
    cv.blit(sprites["weser"], 98, 110, CLEAR)
    cv.blit(sprites["weser"], 182, 110, CLEAR)
    cv.rect(0, 190, 319, 199, BLACK)
    hint = text_mask(small, "Eine Taste beendet das Spiel")
    draw_mask(cv, hint, centred(cv, hint), 191, solid(LGREY))
    return cv


def status_bar():
    """The strip under the board. The game prints the level number at pixel
    x 136 (up to four characters) and the continues left at x 320, white on
    black, on the text row from y 400 to 415; the bar is drawn at (45, 389)."""
    w, h = 560, 42
    bx, by = 45, 389
    cv = Canvas(w, h, DGREY)
    for y in range(h):
        for x in range(w):
            if noise(x, y, 41) < 30:
                cv.set(x, y, BLACK if y % 2 else DGREY)
    cv.bevel(0, 0, w - 1, h - 1, LGREY, BLACK)
    cv.bevel(1, 1, w - 2, h - 2, LGREY, BLACK)
    for x, y in ((5, 5), (w - 6, 5), (5, h - 6), (w - 6, h - 6)):  # rivets
        cv.rect(x - 1, y - 1, x + 1, y + 1, LGREY)
        cv.set(x - 1, y - 1, WHITE)
        cv.set(x + 1, y + 1, BLACK)
    label = Font("Uni2-TerminusBold16")
    text_top = 400 - by

    def field(x0, x1):
        cv.rect(x0 - bx, text_top - 3, x1 - bx, text_top + 18, BLACK)
        cv.bevel(x0 - bx - 1, text_top - 4, x1 - bx + 1, text_top + 19, BLACK, LGREY)

    def caption(text, right, colour):
        mask = text_mask(label, text, spacing=1)
        draw_mask(cv, mask, right - bx - mask_width(mask), text_top, solid(colour), shadow=BLACK,
                  shadow_offset=(1, 1))

    field(132, 171)
    field(316, 347)
    caption("Level", 124, YELLOW)
    caption("Weiter", 308, YELLOW)
    caption("Esc: Men\u00fc", 590, LGREY)
    return cv


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "art")
    os.makedirs(out, exist_ok=True)
    tiles = {
        "mauer": wall_tile(),
        "boden": floor_tile(),
        "kiste": box_tile(floor_tile()),
        "abstp": target_tile(floor_tile()),
        "weser": player_tile(floor_tile()),
        "item": cursor_tile(),
    }
    sprites = {
        "kiste": box_tile(Canvas(40, 40, CLEAR)),
        "weser": player_tile(Canvas(40, 40, CLEAR)),
    }
    pictures = dict(tiles)
    pictures["logx"] = title_picture(tiles, sprites)
    pictures["menu"] = menu_picture(tiles, sprites)
    pictures["winner"] = victory_picture(tiles, sprites)
    pictures["bar"] = status_bar()
    for name, cv in pictures.items():
        cv.write_png(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
