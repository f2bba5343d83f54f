#!/usr/bin/env python3
"""Writes the corpus files of GDI's raster operations, palettes, bitmap blends and window
stretches (tests/metafiles/generated/gdi-*.emf|wmf) with scripts/metafile_writer.py, and the
reference of each (tests/metafiles/references/NAME.png, 200 x 200 on white), computed here pixel
by pixel from the format's rules: no importer of these records is at hand to draw them, and each
drawing is made of rectangles on whole pixels, so that its every pixel follows from the records.
The rules: a ternary raster operation's code is the truth table of the result over the pattern,
the source and the destination, bit (P << 2 | S << 1 | D), each bit of each colour channel on its
own; a binary one (SETROP2 mode less one) over the pen and the destination, bit (P << 1 | D); a
PALETTEINDEX colour and a DIB_PAL_COLORS table name entries of the selected palette; ALPHABLEND
mixes by the constant alpha or by the bitmap's premultiplied alpha; TRANSPARENTBLT leaves out the
key colour; a WMF without a window extent shows the bounds of what it draws.
Usage: python3 scripts/make-metafile-gdi-corpus.py [CORPUS]"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metafile_writer import Emf, Wmf, colorref, dib, SRCCOPY  # noqa: E402

BOX = 200
WHITE = (255, 255, 255)


def rop3(code, p, s, d):
    """Bit by bit: each bit of the result is the code's bit at (P << 2 | S << 1 | D)."""
    out = []
    for pc, sc, dc in zip(p, s, d):
        value = 0
        for bit in range(8):
            index = ((pc >> bit) & 1) << 2 | ((sc >> bit) & 1) << 1 | ((dc >> bit) & 1)
            value |= ((code >> index) & 1) << bit
        out.append(value)
    return tuple(out)


def rop2(mode, pen, d):
    """A binary operation as its ternary code: bit (P << 1 | D) of mode - 1, whatever the source."""
    table = mode - 1
    code = 0
    for i in range(8):
        if (table >> ((i >> 2) << 1 | (i & 1))) & 1:
            code |= 1 << i
    return rop3(code, pen, (0, 0, 0), d)


class Picture:
    def __init__(self):
        self.pixels = [[WHITE] * BOX for _ in range(BOX)]

    def fill(self, left, top, right, bottom, colour):
        """The pixels [left, right) x [top, bottom): colour is a colour or f(x, y, old)."""
        for y in range(max(0, top), min(BOX, bottom)):
            row = self.pixels[y]
            for x in range(max(0, left), min(BOX, right)):
                row[x] = colour(x, y, row[x]) if callable(colour) else colour

    def png(self, path):
        raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in self.pixels)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", BOX, BOX, 8, 2,
                                                                       0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mix(a, b, alpha):
    """b over a at alpha / 255, rounded as a pixel is."""
    return tuple(round(x + (y - x) * alpha / 255) for x, y in zip(a, b))


NULL_PEN = 5
BANDS = [(255, 0, 0), (0, 160, 255), (255, 255, 0), (40, 40, 40)]


def rop2_fills():
    """The sixteen SETROP2 modes, each a column filled over four coloured bands."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    for i, colour in enumerate(BANDS):
        emf.create_brush(2, 0, colorref(colour)).select(2)
        emf.rectangle(0, i * 50, BOX, i * 50 + 50).delete(2)
        ref.fill(0, i * 50, BOX, i * 50 + 50, colour)
    pen = (0, 200, 100)
    emf.create_brush(2, 0, colorref(pen)).select(2)
    for mode in range(1, 17):
        left = (mode - 1) % 8 * 25
        top = 8 if mode <= 8 else 104
        emf.rop2(mode).rectangle(left, top, left + 25, top + 88)
        ref.fill(left, top, left + 25, top + 88, lambda x, y, d, m=mode: rop2(m, pen, d))
    return emf.bytes(), ref


def xor_pen():
    """XOR pens (WMF): a line drawn over itself in part, where it cancels out, and an R2_NOT
    fill across the border of a blue field."""
    wmf, ref = Wmf(box=(0, 0, BOX, BOX), inch=BOX), Picture()
    wmf.window_org(0, 0).window_ext(BOX, BOX)
    wmf.create_pen(NULL_PEN, 0, 0).select(0)          # object 0
    wmf.create_brush(0, colorref((0, 0, 200))).select(1)  # object 1
    wmf.rectangle(0, 0, BOX, 120)
    ref.fill(0, 0, BOX, 120, (0, 0, 200))
    # A pen of 6 units with flat ends (PS_ENDCAP_FLAT), white.
    wmf.create_pen(0x0200, 6, colorref(WHITE)).select(2)  # object 2
    wmf.rop2(7)  # R2_XORPEN
    for y in (30, 150):
        wmf.move_to(20, y).line_to(180, y)
        wmf.move_to(100, y).line_to(180, y)
        ref.fill(20, y - 3, 100, y + 3, lambda x, yy, d: rop2(7, WHITE, d))
    wmf.select(0).rop2(6)  # R2_NOT with the null pen: the fill inverts
    wmf.rectangle(60, 80, 140, 170)
    ref.fill(60, 80, 140, 170, lambda x, y, d: rop2(6, (0, 0, 0), d))
    return wmf.bytes(), ref


NAMED_ROPS = [0x00CC0020, 0x00EE0086, 0x008800C6, 0x00660046, 0x00440328, 0x00330008,
              0x001100A6, 0x00C000CA, 0x00BB0226, 0x00F00021, 0x00FB0A09, 0x005A0049,
              0x00550009, 0x00000042, 0x00FF0062]


def rop3_blits():
    """The fifteen named ternary operations, each a BITBLT of a two-colour bitmap with a solid
    brush over a two-colour cell; the sixteenth cell a STRETCHDIBITS with SRCINVERT."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    d1, d2 = (255, 200, 0), (0, 100, 200)
    s1, s2 = (255, 0, 0), (0, 255, 128)
    pattern = (200, 0, 200)
    for cell in range(16):
        cx, cy = cell % 4 * 50, cell // 4 * 50
        for left, colour in ((cx, d1), (cx + 25, d2)):
            emf.create_brush(2, 0, colorref(colour)).select(2)
            emf.rectangle(left, cy, left + 25, cy + 50).delete(2)
            ref.fill(left, cy, left + 25, cy + 50, colour)
    emf.create_brush(2, 0, colorref(pattern)).select(2)
    info, bits = dib(40, 40, lambda x, y: s1 if y < 20 else s2)
    for cell, rop in enumerate(NAMED_ROPS):
        cx, cy = cell % 4 * 50 + 5, cell // 4 * 50 + 5
        emf.bitblt(cx, cy, 40, 40, rop, info, bits)
        code = rop >> 16 & 0xFF
        ref.fill(cx, cy, cx + 40, cy + 40,
                 lambda x, y, d, c=code, top=cy: rop3(c, pattern, s1 if y - top < 20 else s2, d))
    # A bitmap of 20 x 40 stretched to 40 x 40, its halves left and right.
    info, bits = dib(20, 40, lambda x, y: s1 if x < 10 else s2)
    emf.stretchdibits(155, 155, 40, 40, info, bits, (20, 40), rop=0x00660046)
    ref.fill(155, 155, 195, 195, lambda x, y, d: rop3(0x66, pattern, s1 if x < 175 else s2, d))
    return emf.bytes(), ref


def mask_blit():
    """MASKBLT: a sprite drawn through a checkered mask (SRCCOPY where it is white, the picture
    kept where black), and SRCINVERT through it with BLACKNESS behind."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    stripes = [(250, 220, 120), (90, 170, 90), (120, 120, 230), (230, 120, 160)]
    for i, colour in enumerate(stripes):
        emf.create_brush(2, 0, colorref(colour)).select(2)
        emf.rectangle(i * 50, 0, i * 50 + 50, BOX).delete(2)
        ref.fill(i * 50, 0, i * 50 + 50, BOX, colour)
    sprite = lambda x, y: (200, 40, 40) if (x // 30 + y // 30) % 2 else (30, 30, 30)  # noqa: E731
    info, bits = dib(60, 60, sprite)
    white = lambda x, y: ((x // 10) + (y // 10)) % 2 == 0  # noqa: E731
    mask_info, mask_bits = dib(60, 60, lambda x, y: 1 if white(x, y) else 0, bits=1,
                               table=[(0, 0, 0), (255, 255, 255)])
    emf.maskblt(20, 20, 60, 60, 0xAACC0020, info, bits, mask_info, mask_bits)
    ref.fill(20, 20, 80, 80, lambda x, y, d: sprite(x - 20, y - 20) if white(x - 20, y - 20)
             else d)
    emf.maskblt(110, 110, 60, 60, 0x00660046, info, bits, mask_info, mask_bits)
    ref.fill(110, 110, 170, 170,
             lambda x, y, d: rop3(0x66, (0, 0, 0), sprite(x - 110, y - 110), d)
             if white(x - 110, y - 110) else (0, 0, 0))
    return emf.bytes(), ref


PALETTE = [(230, 30, 30), (250, 160, 20), (240, 230, 40), (40, 180, 60), (30, 90, 220),
           (140, 40, 180)]


def palette_emf():
    """A realised palette: brushes of PALETTEINDEX colours, and a DIB_PAL_COLORS bitmap."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    emf.create_palette(3, PALETTE).select_palette(3).realize_palette()
    for i in range(6):
        emf.create_brush(2, 0, colorref(None, palette_index=i)).select(2)
        emf.rectangle(10 + i * 30, 10, 40 + i * 30, 90).delete(2)
        ref.fill(10 + i * 30, 10, 40 + i * 30, 90, PALETTE[i])
    # Drawn at its own size: a stretched bitmap is smoothed, which no rule here computes.
    info, bits = dib(180, 80, lambda x, y: 5 - x // 30 if y < 40 else x // 30, bits=8,
                     table_indices=list(range(6)))
    emf.stretchdibits(10, 110, 180, 80, info, bits, (180, 80), usage=1)
    ref.fill(10, 110, 190, 150, lambda x, y, d: PALETTE[5 - (x - 10) // 30])
    ref.fill(10, 150, 190, 190, lambda x, y, d: PALETTE[(x - 10) // 30])
    return emf.bytes(), ref


def palette_wmf():
    """The same in a WMF, and SETPALENTRIES changing an entry of the selected palette before a
    brush of it is made."""
    wmf, ref = Wmf(box=(0, 0, BOX, BOX), inch=BOX), Picture()
    wmf.window_org(0, 0).window_ext(BOX, BOX)
    wmf.create_pen(NULL_PEN, 0, 0).select(0)       # object 0
    wmf.create_palette(PALETTE).select_palette(1)  # object 1
    wmf.realize_palette()
    for i in range(5):
        wmf.create_brush(0, colorref(None, palette_index=i)).select(2)  # object 2
        wmf.rectangle(10 + i * 36, 10, 46 + i * 36, 90).delete(2)
        ref.fill(10 + i * 36, 10, 46 + i * 36, 90, PALETTE[i])
    changed = (20, 200, 200)
    wmf.set_pal_entries(5, [changed])
    wmf.create_brush(0, colorref(None, palette_index=5)).select(2)
    wmf.rectangle(10, 100, 190, 130).delete(2)
    ref.fill(10, 100, 190, 130, changed)
    info, bits = dib(180, 50, lambda x, y: x * 4 // 180, bits=8, table_indices=[3, 2, 1, 0])
    wmf.stretch_dib(10, 140, 180, 50, info, bits, (180, 50), usage=1)
    ref.fill(10, 140, 190, 190, lambda x, y, d: PALETTE[3 - (x - 10) * 4 // 180])
    return wmf.bytes(), ref


def window_from_drawing():
    """A WMF with neither a placeable header nor a window extent: its window is what it draws,
    here (1000, 500) to (3000, 2500), stretched over the picture."""
    wmf, ref = Wmf(), Picture()
    wmf.create_pen(NULL_PEN, 0, 0).select(0)
    to_px = lambda x, y: ((x - 1000) * BOX // 2000, (y - 500) * BOX // 2000)  # noqa: E731
    for (l, t, r, b), colour in (((1000, 500, 3000, 2500), (230, 230, 160)),
                                 ((1400, 900, 2200, 1700), (200, 40, 40)),
                                 ((2000, 1500, 2800, 2300), (40, 40, 200))):
        wmf.create_brush(0, colorref(colour)).select(1)
        wmf.rectangle(l, t, r, b).delete(1)
        (pl, pt), (pr, pb) = to_px(l, t), to_px(r, b)
        ref.fill(pl, pt, pr, pb, colour)
    return wmf.bytes(), ref


def window_scaled():
    """An EMF in MM_ANISOTROPIC whose window extent SCALEWINDOWEXTEX halves across and doubles
    down: 50 x 200 logical units over the 200 x 200 viewport."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.map_mode(8).window_ext(100, 100).viewport_ext(BOX, BOX).scale_window_ext(1, 2, 2, 1)
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    for (l, t, r, b), colour in (((0, 0, 25, 100), (60, 160, 60)),
                                 ((25, 100, 50, 200), (160, 60, 160)),
                                 ((10, 150, 20, 190), (240, 200, 40))):
        emf.create_brush(2, 0, colorref(colour)).select(2)
        emf.rectangle(l, t, r, b).delete(2)
        ref.fill(l * 4, t, r * 4, b, colour)
    return emf.bytes(), ref


def window_stretched():
    """A placeable WMF four times as wide as high (1000 x 250 units), stretched over the square
    picture."""
    wmf, ref = Wmf(box=(0, 0, 1000, 250), inch=1000), Picture()
    wmf.window_org(0, 0).window_ext(1000, 250)
    wmf.create_pen(NULL_PEN, 0, 0).select(0)
    for (l, t, r, b), colour in (((0, 0, 500, 125), (40, 120, 200)),
                                 ((500, 125, 1000, 250), (200, 120, 40)),
                                 ((250, 50, 750, 200), (90, 200, 90))):
        wmf.create_brush(0, colorref(colour)).select(1)
        wmf.rectangle(l, t, r, b).delete(1)
        ref.fill(l // 5, t * 4 // 5, r // 5, b * 4 // 5, colour)
    return wmf.bytes(), ref


def blends():
    """ALPHABLEND at half opacity, ALPHABLEND of a bitmap's own alpha (four columns from clear to
    opaque), and TRANSPARENTBLT leaving out a magenta frame."""
    emf, ref = Emf(BOX, BOX), Picture()
    emf.create_pen(1, NULL_PEN, 0, 0).select(1)
    emf.create_brush(2, 0, colorref((0, 0, 160))).select(2)
    emf.rectangle(100, 0, BOX, BOX)
    ref.fill(100, 0, BOX, BOX, (0, 0, 160))
    red = (230, 20, 20)
    info, bits = dib(40, 40, lambda x, y: red)
    emf.alphablend(60, 20, 80, 60, 128, False, info, bits, (40, 40))
    ref.fill(60, 20, 140, 80, lambda x, y, d: mix(d, red, 128))
    alphas = (0, 85, 170, 255)
    # Premultiplied green at four opacities, one column each.
    green = lambda x, y: (0, 200 * alphas[x // 10] // 255, 0, alphas[x // 10])  # noqa: E731
    info, bits = dib(40, 10, green, bits=32)
    emf.alphablend(80, 100, 80, 40, 255, True, info, bits, (40, 10))

    def over(x, y, d):
        a = alphas[(x - 80) // 20]
        g = 200 * a // 255
        return tuple(round(s + c * (255 - a) / 255) for s, c in zip((0, g, 0), d))
    ref.fill(80, 100, 160, 140, over)
    key = (255, 0, 255)
    framed = lambda x, y: key if x < 10 or y < 10 or x >= 50 or y >= 50 else (250, 200, 0)  # noqa
    info, bits = dib(60, 60, framed)
    emf.transparentblt(20, 130, 60, 60, key, info, bits, (60, 60))
    ref.fill(30, 140, 70, 180, (250, 200, 0))
    return emf.bytes(), ref


DRAWINGS = [
    ("rop2-fills", "rasterops", "emf", rop2_fills),
    ("rop2-xor-pen", "rasterops", "wmf", xor_pen),
    ("rop3-blits", "rasterops", "emf", rop3_blits),
    ("mask-blit", "rasterops", "emf", mask_blit),
    ("palette-index", "palette", "emf", palette_emf),
    ("palette-index", "palette", "wmf", palette_wmf),
    ("window-from-drawing", "window", "wmf", window_from_drawing),
    ("window-scaled", "window", "emf", window_scaled),
    ("window-stretched", "window", "wmf", window_stretched),
    ("alpha-transparent", "bitmap", "emf", blends),
]


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "metafiles")
    features = os.path.join(corpus, "features.tsv")
    known = {line.split("\t")[0] for line in open(features, encoding="utf-8")
             if line.strip() and not line.startswith("#")}
    added = []
    for drawing, feature, ext, make in DRAWINGS:
        data, ref = make()
        name = f"gdi-{drawing}.{ext}"
        with open(os.path.join(corpus, "generated", name), "wb") as f:
            f.write(data)
        ref.png(os.path.join(corpus, "references", name + ".png"))
        if drawing not in known and drawing not in (d for d, _ in added):
            added.append((drawing, feature))
        print(name)
    with open(features, "a", encoding="utf-8") as f:
        for drawing, feature in added:
            f.write(f"{drawing}\t{feature}\n")


if __name__ == "__main__":
    main()
