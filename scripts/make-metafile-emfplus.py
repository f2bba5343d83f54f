#!/usr/bin/env python3
"""Writes the EMF+ part of tests/metafiles/: drawings made of EMF+ records (scripts/emfwriter.py),
each as an EMF+-only file (generated/emfplus-NAME.emf) and as an EMF+ dual file
(generated/emfdual-NAME.emf), with its reference: the same drawing as SVG (sources/NAME.svg),
drawn by librsvg (rsvg-convert) and stretched to 200 x 200 by ImageMagick, as kelto stretches a
picture over its box.

The EMF half of a dual file is what a GDI fallback gives: opaque colours for transparent ones, the
first colour of a gradient, a grey box for a bitmap, bold text. A player that drew it instead of
the EMF+ records would differ from the reference; so would one that drew both. Two drawings test
the EMF records that still play: plus-getdc (EMF+ only: EMF shapes after a GetDC record) and
plus-fallback (dual: a record that the player does not know, whose EMF records draw).
Needs rsvg-convert (librsvg2-bin) and ImageMagick for the references. Usage: python3 scripts/make-metafile-emfplus.py"""

import base64
import math
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emfwriter as w  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "tests", "metafiles"))
WIDTH, HEIGHT = 200, 150
BOX = 200
ASCENT, LINE = 0.905, 1.149  # Liberation Sans, in ems


def hexcolor(c):
    return "#%02x%02x%02x" % c


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def checker(x, y):
    return (200, 40, 40, 255) if (x // 4 + y // 4) % 2 else (250, 230, 60, 255)


def ramp(x, y):
    return (x * 8, y * 10, 255 - x * 8, 255)


class Drawing:
    """One picture written three ways at once: EMF+ records, the EMF fallback of a dual file,
    and SVG."""

    def __init__(self):
        self.plus, self.fallback, self.svg, self.defs = [], [], [], []
        self.objects = 0

    def op(self, plus, fallback=b"", svg=""):
        self.plus.append((plus, fallback))
        if svg:
            self.svg.append(svg)

    def obj(self, kind, data):
        """An object record (kept in the EMF+ stream); returns its id."""
        self.objects += 1
        self.plus.append((w.plus_object(self.objects, kind, data), b""))
        return self.objects

    def svg_text(self):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" '
                'xmlns:xlink="http://www.w3.org/1999/xlink" '
                f'width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.svg) + "\n</svg>\n")


# The EMF fallbacks: GDI objects made, selected, used and deleted within the fallback, as a
# GDI+ dual file writes them. Handle 1 is the brush, 2 the pen, 3 the font.
def gdi_fill(color, shape):
    return (w.emr_create_brush(1, color) + w.emr_select(1) + w.emr_select(w.NULL_PEN) + shape +
            w.emr_select(w.NULL_BRUSH) + w.emr_delete(1))


def gdi_stroke(color, width, shape):
    return (w.emr_create_pen(2, width, color) + w.emr_select(2) + w.emr_select(w.NULL_BRUSH) +
            shape + w.emr_select(w.NULL_PEN) + w.emr_delete(2))


def gdi_text(x, y, em, text, color):
    return (w.emr_create_font(3, -em, "Liberation Sans", 700) + w.emr_select(3) +
            w.emr_set_text_color(color) + w.emr_set_bk_mode(1) + w.emr_set_text_align(24) +
            w.emr_text_out(x, y, text) + w.emr_delete(3))


def rect_points(x, y, width, height):
    return [(x, y), (x + width, y), (x + width, y + height), (x, y + height)]


def shapes():
    d = Drawing()
    d.op(w.fill_rects([(10, 10, 80, 50)], (48, 96, 192)),
         gdi_fill((48, 96, 192), w.emr_rectangle(10, 10, 90, 60)),
         '<rect x="10" y="10" width="80" height="50" fill="#3060c0"/>')
    d.op(w.fill_rects([(50, 35, 80, 50)], (224, 64, 64), 128),
         gdi_fill((224, 64, 64), w.emr_rectangle(50, 35, 130, 85)),
         '<rect x="50" y="35" width="80" height="50" fill="#e04040" fill-opacity="0.502"/>')
    d.op(w.fill_ellipse((120, 20, 70, 45), (64, 160, 64)),
         gdi_fill((64, 160, 64), w.emr_ellipse(120, 20, 190, 65)),
         '<ellipse cx="155" cy="42.5" rx="35" ry="22.5" fill="#40a040"/>')
    star = [(100 + 40 * math.cos(math.radians(-90 + 36 * i)) * (1 if i % 2 == 0 else 0.45),
             110 + 35 * math.sin(math.radians(-90 + 36 * i)) * (1 if i % 2 == 0 else 0.45))
            for i in range(10)]
    brush = d.obj(w.OBJ_BRUSH, w.solid_brush((240, 192, 32), 200))
    d.op(w.fill_polygon(star, brush), gdi_fill((240, 192, 32), w.emr_polygon16(star)),
         '<polygon points="%s" fill="#f0c020" fill-opacity="0.784"/>' %
         " ".join("%.3f,%.3f" % p for p in star))
    d.op(w.fill_pie((10, 80, 60, 60), -90, 120, (128, 64, 192)), b"",
         '<path d="M40,110 L40,80 A30,30 0 0 1 %.3f,%.3f Z" fill="#8040c0"/>' %
         (40 + 30 * math.cos(math.radians(30)), 110 + 30 * math.sin(math.radians(30))))
    return d


def lines():
    d = Drawing()
    rows = [((20, 20, 40), 1, None), ((200, 40, 40), 3, None), ((40, 120, 40), 5, 1),
            ((40, 40, 200), 4, 2), ((160, 80, 0), 6, 3)]
    svg_dash = {None: "", 1: "%g,%g" % (3, 1), 2: "1,1", 3: "3,1,1,1"}
    for i, (color, width, dash) in enumerate(rows):
        y = 15 + i * 22
        p = d.obj(w.OBJ_PEN, w.pen(width, color, dash=dash))
        pts = [(15, y), (185, y)]
        d.op(w.draw_lines(pts, p), gdi_stroke(color, width, w.emr_polyline16(pts)),
             '<line x1="15" y1="%d" x2="185" y2="%d" stroke="%s" stroke-width="%d"%s/>' %
             (y, y, hexcolor(color), width,
              ' stroke-dasharray="%s"' % ",".join(str(float(v) * width)
                                                    for v in svg_dash[dash].split(","))
              if dash else ""))
    zig = [(15 + 17 * i, 130 if i % 2 else 142) for i in range(11)]
    p = d.obj(w.OBJ_PEN, w.pen(2, (0, 128, 160), join=2))
    d.op(w.draw_lines(zig, p, compressed=True),
         gdi_stroke((0, 128, 160), 2, w.emr_polyline16(zig)),
         '<polyline points="%s" fill="none" stroke="#0080a0" stroke-width="2" '
         'stroke-linejoin="round"/>' % " ".join("%d,%d" % q for q in zig))
    return d


def curves():
    d = Drawing()
    red = d.obj(w.OBJ_PEN, w.pen(3, (200, 30, 30)))
    bez = [(15, 60), (50, 5), (90, 115), (125, 60), (150, 25), (170, 40), (190, 60)]
    d.op(w.draw_beziers(bez, red), gdi_stroke((200, 30, 30), 3, w.emr_polyline16(bez)),
         '<path d="M15,60 C50,5 90,115 125,60 C150,25 170,40 190,60" fill="none" '
         'stroke="#c81e1e" stroke-width="3"/>')
    blue = d.obj(w.OBJ_PEN, w.pen(2, (30, 60, 200)))
    d.op(w.draw_ellipse((20, 80, 70, 55), blue),
         gdi_stroke((30, 60, 200), 2, w.emr_ellipse(20, 80, 90, 135)),
         '<ellipse cx="55" cy="107.5" rx="35" ry="27.5" fill="none" stroke="#1e3cc8" '
         'stroke-width="2"/>')
    green = d.obj(w.OBJ_PEN, w.pen(4, (30, 150, 60)))
    d.op(w.draw_arc((110, 80, 60, 60), 0, 180, green), b"",
         '<path d="M170,110 A30,30 0 0 1 110,110" fill="none" stroke="#1e963c" '
         'stroke-width="4"/>')
    # A path object: a closed shape of lines and a curve, filled with a brush object and
    # stroked, its points as 16-bit integers.
    shape = d.obj(w.OBJ_PATH, w.path([(120, 10), (190, 10), (190, 40), (160, 55), (120, 40)],
                                     [w.PT_START, w.PT_LINE, w.PT_LINE, w.PT_LINE,
                                      w.PT_LINE | w.PT_CLOSE], compressed=True))
    fill = d.obj(w.OBJ_BRUSH, w.solid_brush((250, 200, 60)))
    outline = d.obj(w.OBJ_PEN, w.pen(2, (90, 60, 0)))
    pts = [(120, 10), (190, 10), (190, 40), (160, 55), (120, 40)]
    d.op(w.fill_path(shape, fill), gdi_fill((250, 200, 60), w.emr_polygon16(pts)))
    d.op(w.draw_path(shape, outline), gdi_stroke((90, 60, 0), 2, w.emr_polygon16(pts)),
         '<polygon points="120,10 190,10 190,40 160,55 120,40" fill="#fac83c" stroke="#5a3c00" '
         'stroke-width="2"/>')
    return d


def text():
    d = Drawing()
    f = d.obj(w.OBJ_FONT, w.font(18, "Liberation Sans"))
    bold = d.obj(w.OBJ_FONT, w.font(14, "Liberation Serif", style=1))
    centre = d.obj(w.OBJ_STRING_FORMAT, w.string_format(align=1, line_align=1))
    box = (0, 10, 200, 40)
    base = box[1] + (box[3] - LINE * 18) / 2 + ASCENT * 18
    d.op(w.draw_string(f, centre, (20, 20, 120), box, "Ёлка и ель"),
         gdi_text(40, base, 18, "Ёлка и ель", (20, 20, 120)),
         '<text x="100" y="%.3f" font-family="Liberation Sans" font-size="18" '
         'text-anchor="middle" fill="#141478">Ёлка и ель</text>' % base)
    near = d.obj(w.OBJ_STRING_FORMAT, w.string_format(align=0, line_align=0))
    d.op(w.draw_string(bold, near, (160, 30, 30), (10, 60, 190, 30), "Bold serif"),
         gdi_text(12, 60 + ASCENT * 14, 14, "Bold serif", (160, 30, 30)),
         '<text x="%.3f" y="%.3f" font-family="Liberation Serif" font-weight="bold" '
         'font-size="14" fill="#a01e1e">Bold serif</text>' % (10 + 14 / 6, 60 + 0.891 * 14))
    word = "ГРАДУС"
    xs = [20 + 24 * i for i in range(len(word))]
    d.op(w.draw_driver_string(f, (0, 110, 60), word, [(x, 130) for x in xs]),
         gdi_text(20, 130, 18, word, (0, 110, 60)),
         "".join('<text x="%d" y="130" font-family="Liberation Sans" font-size="18" '
                 'fill="#006e3c">%s</text>' % (x, ch) for x, ch in zip(xs, word)))
    return d


def gradient():
    d = Drawing()
    lin = d.obj(w.OBJ_BRUSH, w.linear_brush((10, 10, 180, 50), (255, 40, 40), (40, 40, 255)))
    d.op(w.fill_polygon(rect_points(10, 10, 180, 50), lin),
         gdi_fill((255, 40, 40), w.emr_rectangle(10, 10, 190, 60)),
         '<rect x="10" y="10" width="180" height="50" fill="url(#lin)"/>')
    d.defs.append('<linearGradient id="lin" gradientUnits="userSpaceOnUse" x1="10" y1="0" '
                  'x2="190" y2="0"><stop offset="0" stop-color="#ff2828"/>'
                  '<stop offset="1" stop-color="#2828ff"/></linearGradient>')
    presets = [(0.0, (250, 250, 40)), (0.5, (40, 200, 40)), (1.0, (30, 30, 30))]
    three = d.obj(w.OBJ_BRUSH, w.linear_brush((20, 75, 160, 60), (250, 250, 40), (30, 30, 30),
                                              presets))
    d.op(w.fill_polygon(rect_points(20, 75, 160, 60), three),
         gdi_fill((250, 250, 40), w.emr_rectangle(20, 75, 180, 135)),
         '<rect x="20" y="75" width="160" height="60" fill="url(#three)"/>')
    d.defs.append('<linearGradient id="three" gradientUnits="userSpaceOnUse" x1="20" y1="0" '
                  'x2="180" y2="0"><stop offset="0" stop-color="#fafa28"/>'
                  '<stop offset="0.5" stop-color="#28c828"/>'
                  '<stop offset="1" stop-color="#1e1e1e"/></linearGradient>')
    return d


def bitmap():
    d = Drawing()
    raw = d.obj(w.OBJ_IMAGE, w.bitmap_image(16, 16, checker))
    grey = gdi_fill((128, 128, 128), w.emr_rectangle(10, 10, 90, 90))
    d.op(w.draw_image(raw, (0, 0, 16, 16), (10, 10, 80, 80)), grey,
         '<image x="10" y="10" width="80" height="80" preserveAspectRatio="none" '
         'style="image-rendering:pixelated" xlink:href="data:image/png;base64,%s"/>' %
         base64.b64encode(png(16, 16, checker)).decode())
    # A compressed (PNG) bitmap, its object in pieces, drawn on a parallelogram.
    data = w.png_image(32, 24, png(32, 24, ramp))
    d.objects += 1
    image = d.objects
    d.plus.append((w.plus_object_pieces(image, w.OBJ_IMAGE, data, 200), b""))
    corners = [(110, 20), (190, 40), (100, 120)]
    d.op(w.draw_image_points(image, (0, 0, 32, 24), corners),
         gdi_fill((128, 128, 128), w.emr_polygon16(corners + [(180, 140)])),
         '<image x="0" y="0" width="32" height="24" preserveAspectRatio="none" '
         'style="image-rendering:pixelated" transform="matrix(%g %g %g %g %g %g)" '
         'xlink:href="data:image/png;base64,%s"/>' %
         (80 / 32, 20 / 32, -10 / 24, 100 / 24, 110, 20,
          base64.b64encode(png(32, 24, ramp)).decode()))
    return d


def tiles(x, y):
    colours = [(230, 60, 50), (250, 200, 40), (60, 160, 80), (40, 90, 200), (150, 60, 170)]
    r, g, b = colours[(x // 100 + 2 * (y // 100)) % len(colours)]
    return (r, g, b, 255)


def bitmap_large():
    """A bitmap of a million pixels (a PNG, its object in pieces), turned and clipped."""
    d = Drawing()
    big = png(1200, 900, tiles)
    d.objects += 1
    image = d.objects
    d.plus.append((w.plus_object_pieces(image, w.OBJ_IMAGE, w.png_image(1200, 900, big), 30000),
                   b""))
    d.op(w.save(1))
    d.op(w.set_clip_rect((20, 15, 160, 120), 1))
    d.op(w.translate_world(100, 75))
    d.op(w.rotate_world(20))
    d.op(w.draw_image(image, (0, 0, 1200, 900), (-80, -60, 160, 120)),
         gdi_fill((128, 128, 128), w.emr_rectangle(20, 15, 180, 135)),
         '<g clip-path="url(#frame)"><image x="-80" y="-60" width="160" height="120" '
         'preserveAspectRatio="none" transform="translate(100 75) rotate(20)" '
         'xlink:href="data:image/png;base64,%s"/></g>' % base64.b64encode(big).decode())
    d.defs.append('<clipPath id="frame"><rect x="20" y="15" width="160" height="120"/></clipPath>')
    d.op(w.restore(1))
    return d


def clip():
    d = Drawing()
    d.op(w.set_clip_rect((20, 20, 70, 110), 1))
    d.op(w.fill_ellipse((5, 5, 110, 140), (220, 60, 60)),
         gdi_fill((220, 60, 60), w.emr_ellipse(5, 5, 115, 145)),
         '<ellipse cx="60" cy="75" rx="55" ry="70" fill="#dc3c3c" clip-path="url(#box)"/>')
    d.defs.append('<clipPath id="box"><rect x="20" y="20" width="70" height="110"/></clipPath>')
    d.op(w.reset_clip())
    circle = d.obj(w.OBJ_PATH, w.ellipse_path(150, 75, 40, 40))
    d.op(w.set_clip_path(circle, 0))
    d.op(w.fill_rects([(100, 20, 100, 55)], (40, 120, 220)),
         gdi_fill((40, 120, 220), w.emr_rectangle(100, 20, 200, 75)),
         '<rect x="100" y="20" width="100" height="55" fill="#2878dc" clip-path="url(#disc)"/>')
    d.op(w.fill_rects([(100, 75, 100, 60)], (40, 170, 80)),
         gdi_fill((40, 170, 80), w.emr_rectangle(100, 75, 200, 135)),
         '<rect x="100" y="75" width="100" height="60" fill="#28aa50" clip-path="url(#disc)"/>')
    d.defs.append('<clipPath id="disc"><circle cx="150" cy="75" r="40"/></clipPath>')
    d.op(w.reset_clip())
    return d


def transform():
    d = Drawing()
    d.op(w.save(1))
    d.op(w.translate_world(60, 60))
    d.op(w.rotate_world(30))
    d.op(w.fill_rects([(-40, -20, 80, 40)], (60, 90, 200)), b"",
         '<rect x="-40" y="-20" width="80" height="40" fill="#3c5ac8" '
         'transform="translate(60 60) rotate(30)"/>')
    d.op(w.restore(1))
    d.op(w.set_world_transform((1, 0, 0.5, 1, 120, 30)))
    d.op(w.fill_rects([(0, 0, 40, 40)], (220, 120, 30)), b"",
         '<rect x="0" y="0" width="40" height="40" fill="#dc781e" '
         'transform="matrix(1 0 0.5 1 120 30)"/>')
    d.op(w.reset_world_transform())
    d.op(w.scale_world(2, 1))
    d.op(w.translate_world(5, 0, append=True))
    d.op(w.fill_ellipse((10, 100, 30, 40), (40, 160, 90)), b"",
         '<ellipse cx="55" cy="120" rx="30" ry="20" fill="#28a05a"/>')
    d.op(w.reset_world_transform())
    return d


def getdc():
    """EMF+ only: shapes drawn by EMF records after a GetDC record, until the next EMF+ one."""
    d = Drawing()
    d.op(w.fill_rects([(10, 10, 80, 60)], (48, 96, 192), 128), b"",
         '<rect x="10" y="10" width="80" height="60" fill="#3060c0" fill-opacity="0.502"/>')
    d.op(w.plus_get_dc(), b"")
    d.plus.append((None, gdi_fill((200, 40, 40), w.emr_rectangle(110, 10, 190, 70)) +
                   gdi_fill((40, 160, 40), w.emr_ellipse(40, 80, 160, 140))))
    d.svg.append('<rect x="110" y="10" width="80" height="60" fill="#c82828"/>')
    d.svg.append('<ellipse cx="100" cy="110" rx="60" ry="30" fill="#28a028"/>')
    # EMF records after an EMF+ record other than GetDC are not drawn.
    d.op(w.fill_ellipse((150, 90, 40, 40), (250, 200, 0)), b"",
         '<circle cx="170" cy="110" r="20" fill="#fac800"/>')
    d.plus.append((None, gdi_fill((0, 0, 0), w.emr_rectangle(0, 0, 200, 150))))
    return d


def fallback():
    """Dual: an EMF+ record the player does not know, whose EMF fallback draws its shape."""
    d = Drawing()
    d.op(w.fill_rects([(10, 10, 80, 60)], (48, 96, 192), 128),
         gdi_fill((48, 96, 192), w.emr_rectangle(10, 10, 90, 70)),
         '<rect x="10" y="10" width="80" height="60" fill="#3060c0" fill-opacity="0.502"/>')
    tri = [(110, 20), (190, 20), (150, 90)]
    unknown = w.plus_record(0x40FE, 0, b"\0" * 8)
    d.op(unknown, gdi_fill((200, 40, 40), w.emr_polygon16(tri)),
         '<polygon points="110,20 190,20 150,90" fill="#c82828"/>')
    d.op(w.fill_ellipse((40, 90, 120, 50), (40, 160, 40), 160),
         gdi_fill((40, 160, 40), w.emr_ellipse(40, 90, 160, 140)),
         '<ellipse cx="100" cy="115" rx="60" ry="25" fill="#28a028" fill-opacity="0.627"/>')
    return d


# name -> (feature, drawing, which files: "both", "plus" or "dual").
DRAWINGS = {
    "plus-shapes": ("shapes", shapes, "both"),
    "plus-lines": ("lines", lines, "both"),
    "plus-curves": ("shapes", curves, "both"),
    "plus-text": ("text", text, "both"),
    "plus-gradient": ("gradient", gradient, "both"),
    "plus-bitmap": ("bitmap", bitmap, "both"),
    "plus-bitmap-large": ("bitmap", bitmap_large, "both"),
    "plus-clip": ("clip", clip, "both"),
    "plus-transform": ("shapes", transform, "both"),
    "plus-getdc": ("shapes", getdc, "plus"),
    "plus-fallback": ("shapes", fallback, "dual"),
}


def files_of(d):
    """The EMF+-only and the dual file; records of None are EMF records of their own."""
    out = {}
    for dual in (False, True):
        emf = w.Emf(WIDTH, HEIGHT)
        emf.plus(w.plus_header(dual), w.set_page_transform(w.UNIT_PIXEL, 1.0),
                 w.set_antialias(True))
        for plus, fallback in d.plus:
            if plus is None:
                emf.add(fallback)
                continue
            emf.plus(plus)
            if dual and fallback:
                emf.add(fallback)
        emf.plus(w.plus_eof())
        out[dual] = emf.bytes()
    return out


def update_features():
    path = os.path.join(CORPUS, "features.tsv")
    with open(path, encoding="utf-8") as f:
        kept = [line for line in f if line.split("\t")[0] not in DRAWINGS]
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(kept)
        for name, (feature, _, _) in DRAWINGS.items():
            f.write(f"{name}\t{feature}\n")


def main():
    generated = os.path.join(CORPUS, "generated")
    references = os.path.join(CORPUS, "references")
    sources = os.path.join(CORPUS, "sources")
    for name, (_, make, which) in DRAWINGS.items():
        d = make()
        files = files_of(d)
        svg = os.path.join(sources, name + ".svg")
        with open(svg, "w", encoding="utf-8") as f:
            f.write(d.svg_text())
        for dual, prefix in ((False, "emfplus"), (True, "emfdual")):
            if which != "both" and which != ("dual" if dual else "plus"):
                continue
            file = f"{prefix}-{name}.emf"
            with open(os.path.join(generated, file), "wb") as f:
                f.write(files[dual])
            # Drawn at four times the size and then stretched over the box: librsvg places
            # centred text wrongly under a stretch of its own.
            big = os.path.join(references, file + ".big.png")
            subprocess.run(["rsvg-convert", "-w", str(WIDTH * 4), "-h", str(HEIGHT * 4), "-b",
                            "white", "-o", big, svg], check=True)
            subprocess.run(["convert", big, "-resize", f"{BOX}x{BOX}!", "-strip",
                            os.path.join(references, file + ".png")], check=True)
            os.remove(big)
    update_features()


if __name__ == "__main__":
    main()
