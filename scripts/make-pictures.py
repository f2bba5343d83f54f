#!/usr/bin/env python3
"""Draws the sample pictures of examples/: reka.bmp, default.bmp, solnce.ico, treugolnik.wmf,
krug.emf, and kvadrat.wmf and romb.emf (lines and fills only, no text). Every byte is written here, by hand, from the Windows file layouts; run it from any
folder: python3 scripts/make-pictures.py"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples")


# --- a small raster: rows of (r, g, b, a) ------------------------------------------------------

class Raster:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def band(self, points, half_width, c):
        """A thick polyline: every pixel near one of its segments."""
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                for (ax, ay), (bx, by) in zip(points, points[1:]):
                    dx, dy = bx - ax, by - ay
                    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
                    if (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= half_width ** 2:
                        self.px[y][x] = c
                        break


# --- BMP ----------------------------------------------------------------------------------------

def palette_of(raster):
    colours = sorted({c[:3] for row in raster.px for c in row})
    assert len(colours) <= 256
    return colours, {c: i for i, c in enumerate(colours)}


def rle8(rows):
    """RLE8 stream of rows given bottom-up: runs of one index, an end of line after each row and
    an end of bitmap after the last."""
    out = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and j - i < 255 and row[j] == row[i]:
                j += 1
            out += bytes((j - i, row[i]))
            i = j
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"
    return bytes(out)


def bmp8(raster, compress):
    colours, index = palette_of(raster)
    rows = [[index[c[:3]] for c in raster.px[y]] for y in reversed(range(raster.h))]
    if compress:
        pixels = rle8(rows)
    else:
        stride = (raster.w + 3) // 4 * 4
        pixels = b"".join(bytes(r) + b"\x00" * (stride - raster.w) for r in rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, raster.w, raster.h, 1, 8, 1 if compress else 0,
                       len(pixels), 2835, 2835, len(colours), 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


def river_on_plain():
    sky, plain, river, sun, hill = (150, 200, 240, 255), (110, 180, 80, 255), \
        (40, 90, 200, 255), (250, 210, 40, 255), (80, 140, 60, 255)
    r = Raster(120, 120, sky)
    r.disc(95, 20, 11, sun)
    r.rect(0, 45, 120, 120, plain)
    r.disc(30, 60, 22, hill)
    r.rect(0, 45, 120, 48, plain)
    r.band([(62, 45), (55, 62), (72, 80), (48, 100), (58, 121)], 4.5, river)
    return r


def question_mark():
    back, ink, ring = (212, 212, 212, 255), (96, 96, 96, 255), (160, 160, 160, 255)
    r = Raster(64, 64, back)
    r.disc(32, 32, 27, ring)
    r.disc(32, 32, 24, back)
    glyph = ["01110", "10001", "00001", "00010", "00100", "00000", "00100"]
    for gy, line in enumerate(glyph):
        for gx, bit in enumerate(line):
            if bit == "1":
                r.rect(22 + gx * 4, 17 + gy * 4, 26 + gx * 4, 21 + gy * 4, ink)
    return r


# --- ICO ----------------------------------------------------------------------------------------

def sun(size):
    r = Raster(size, size)
    c = size / 2
    ray = (255, 170, 0, 255)
    for k in range(8):
        a = k * math.pi / 4
        r.band([(c + math.cos(a) * size * 0.30, c + math.sin(a) * size * 0.30),
                (c + math.cos(a) * size * 0.47, c + math.sin(a) * size * 0.47)],
               max(0.8, size / 22), ray)
    r.disc(c, c, size * 0.28, (255, 220, 40, 255))
    return r


def ico_image(raster):
    """A 32-bit image of an icon: BGRA rows and the AND mask, both bottom-up."""
    w, h = raster.w, raster.h
    xor = b"".join(bytes((c[2], c[1], c[0], c[3])) for y in reversed(range(h)) for c in raster.px[y])
    mask_stride = (w + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(h)):
        bits = bytearray(mask_stride)
        for x, c in enumerate(raster.px[y]):
            if c[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + bytes(mask)


def ico(rasters):
    images = [ico_image(r) for r in rasters]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for r, data in zip(rasters, images):
        out += struct.pack("<BBBBHHII", r.w % 256, r.h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


# --- WMF ----------------------------------------------------------------------------------------

def wmf_record(function, *words, raw=b""):
    body = b"".join(struct.pack("<H", w & 0xFFFF) for w in words) + raw
    if len(body) % 2:
        body += b"\x00"
    return struct.pack("<IH", 3 + len(body) // 2, function) + body


def colorref(r, g, b):
    v = r | g << 8 | b << 16
    return (v & 0xFFFF, v >> 16)


def wmf_font(height, weight, face):
    name = face.encode("ascii") + b"\x00"
    return wmf_record(0x02FB, -height, 0, 0, 0, weight,
                      raw=bytes((0, 0, 0, 204, 0, 0, 0, 0)) + name)  # charset 204: Russian


def wmf_text(x, y, text):
    s = text.encode("cp1251")
    pad = s + (b"\x00" if len(s) % 2 else b"")
    return wmf_record(0x0521, len(s), raw=pad + struct.pack("<hh", y, x))


def triangle_wmf():
    a, b, c = (150, 850), (850, 850), (420, 200)
    records = [
        wmf_record(0x020B, 0, 0),          # window origin (y, x)
        wmf_record(0x020C, 1000, 1000),    # window extent (y, x)
        wmf_record(0x0102, 1),             # background mode: transparent
        wmf_record(0x02FA, 0, 24, 0, *colorref(20, 40, 140)),      # pen 0: solid navy
        wmf_record(0x02FC, 0, *colorref(255, 240, 170), 0),        # brush 1: solid cream
        wmf_record(0x012D, 0), wmf_record(0x012D, 1),
        wmf_record(0x0324, 3, *a, *b, *c),  # the triangle
        wmf_record(0x02FA, 2, 10, 0, *colorref(200, 30, 30)),      # pen 2: dotted red height
        wmf_record(0x012D, 2),
        wmf_record(0x0325, 2, c[0], c[1], c[0], 850),
        wmf_font(110, 700, "Arial"),        # font 3
        wmf_record(0x012D, 3),
        wmf_record(0x0209, *colorref(0, 0, 0)),
        wmf_record(0x012E, 24),             # text align: baseline
        wmf_text(60, 960, "А"), wmf_text(860, 960, "Б"), wmf_text(390, 170, "В"),
        wmf_font(70, 400, "Arial"),         # font 4
        wmf_record(0x012D, 4),
        wmf_record(0x0209, *colorref(200, 30, 30)),
        wmf_text(440, 600, "h"),
        wmf_record(0x0000),                 # end of file
    ]
    return wmf_file(records, objects=5)


def wmf_file(records, objects):
    body = b"".join(records)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    size_words = 9 + len(body) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, objects, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + body


def square_wmf():
    """A square with its diagonals: lines and fills only."""
    records = [
        wmf_record(0x020B, 0, 0), wmf_record(0x020C, 100, 100),
        wmf_record(0x02FA, 0, 3, 0, *colorref(30, 30, 30)),        # pen 0
        wmf_record(0x02FC, 0, *colorref(190, 220, 250), 0),        # brush 1
        wmf_record(0x012D, 0), wmf_record(0x012D, 1),
        wmf_record(0x041B, 85, 85, 15, 15),                        # rectangle (b, r, t, l)
        wmf_record(0x0325, 2, 15, 15, 85, 85), wmf_record(0x0325, 2, 85, 15, 15, 85),
        wmf_record(0x0000),
    ]
    return wmf_file(records, objects=2)


# --- EMF ----------------------------------------------------------------------------------------

def emr(kind, payload):
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf_text(x, y, text):
    s = text.encode("utf-16-le")
    s += b"\x00" * (-len(s) % 4)
    n = len(text)
    off_string = 8 + 16 + 12 + 40
    off_dx = off_string + len(s)
    payload = struct.pack("<iiii", x, y - 20, x + 20 * n, y + 5)
    payload += struct.pack("<Iff", 1, 0.0, 0.0)
    payload += struct.pack("<iiIIIiiiiI", x, y, n, off_string, 0, 0, 0, -1, -1, off_dx)
    payload += s + struct.pack("<%dI" % n, *([14] * n))
    return emr(84, payload)


def emf_font(index, height, face):
    name = face.encode("utf-16-le").ljust(64, b"\x00")
    logfont = struct.pack("<iiiiiBBBBBBBB", -height, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0) + name
    return emr(82, struct.pack("<I", index) + logfont)


def emf_file(records, handles):
    eof = emr(14, struct.pack("<III", 0, 16, 20))
    body = b"".join(records) + eof
    total = 88 + len(body)
    header = emr(1, struct.pack("<iiii", 0, 0, 200, 200) +             # bounds, device pixels
                 struct.pack("<iiii", 0, 0, 6250, 6250) +                # frame, 0.01 mm
                 struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, len(records) + 2,
                             handles, 0, 0, 0, 0) +
                 struct.pack("<iiii", 1024, 768, 320, 240))
    assert len(header) == 88
    return header + body


def rhombus_emf():
    """A rhombus with its diagonals: lines and fills only."""
    pts = [(100, 15), (175, 100), (100, 185), (25, 100)]
    poly = struct.pack("<iiiiI", 25, 15, 175, 185, 4) + b"".join(struct.pack("<ii", *p) for p in pts)
    records = [
        emr(38, struct.pack("<IIiiI", 1, 0, 3, 0, 0x143C14)),            # pen 1: dark green
        emr(39, struct.pack("<IIII", 2, 0, 0xB4E6FA, 0)),                # brush 2: light orange
        emr(37, struct.pack("<I", 1)), emr(37, struct.pack("<I", 2)),
        emr(3, poly),                                                    # polygon
        emr(27, struct.pack("<ii", 100, 15)), emr(54, struct.pack("<ii", 100, 185)),
        emr(27, struct.pack("<ii", 25, 100)), emr(54, struct.pack("<ii", 175, 100)),
    ]
    return emf_file(records, handles=3)


def circle_emf():
    cx, cy, radius = 100, 100, 80
    records = [
        emr(17, struct.pack("<I", 1)),                                   # map mode: text
        emr(18, struct.pack("<I", 1)),                                   # background: transparent
        emr(38, struct.pack("<IIiiI", 1, 0, 3, 0, 0x8C2814)),            # pen 1: navy, width 3
        emr(39, struct.pack("<IIII", 2, 0, 0xE6F5DC, 0)),                # brush 2: pale green
        emr(37, struct.pack("<I", 1)), emr(37, struct.pack("<I", 2)),
        emr(42, struct.pack("<iiii", cx - radius, cy - radius, cx + radius, cy + radius)),
        emr(38, struct.pack("<IIiiI", 3, 0, 2, 0, 0x1E1EC8)),            # pen 3: red, width 2
        emr(37, struct.pack("<I", 3)),
        emr(27, struct.pack("<ii", cx, cy)), emr(54, struct.pack("<ii", cx + radius, cy)),
        emr(42, struct.pack("<iiii", cx - 3, cy - 3, cx + 4, cy + 4)),   # the centre
        emf_font(4, 22, "Arial"), emr(37, struct.pack("<I", 4)),
        emr(24, struct.pack("<I", 0x1E1EC8)),                            # text colour: red
        emr(22, struct.pack("<I", 24)),                                  # align: baseline
        emf_text(130, 94, "R"),
        emr(24, struct.pack("<I", 0x000000)),
        emf_text(88, 124, "O"),
    ]
    return emf_file(records, handles=5)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "reka.bmp": bmp8(river_on_plain(), compress=True),
        "default.bmp": bmp8(question_mark(), compress=False),
        "solnce.ico": ico([sun(16), sun(32), sun(48)]),
        "treugolnik.wmf": triangle_wmf(),
        "krug.emf": circle_emf(),
        "kvadrat.wmf": square_wmf(),
        "romb.emf": rhombus_emf(),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print("%-16s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
