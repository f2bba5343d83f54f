"""A small writer of EMF files and of the EMF+ records that ride in their comment records, for the
test corpus (scripts/make-metafile-emfplus.py). Written from the format documents: each function
packs one record, little-endian, every record a whole number of 32-bit words.

An Emf collects records; emf.plus(...) adds an EMR_COMMENT that carries EMF+ records. The picture
is W x H device pixels of a 96 dpi reference device (the EMF+ header says 96 dpi, the EMF header's
device and millimetre sizes give the same), so that one EMF+ pixel, one EMF logical unit in
MM_TEXT and one device pixel are the same length."""

import struct

DEVICE_PIXELS = 960  # with 254 mm: exactly 96 dpi
DEVICE_MM = 254
GRAPHICS_VERSION = 0xDBC01002

# EMF+ units.
UNIT_WORLD, UNIT_DISPLAY, UNIT_PIXEL, UNIT_POINT = 0, 1, 2, 3

# EMF+ object types.
OBJ_BRUSH, OBJ_PEN, OBJ_PATH, OBJ_REGION, OBJ_IMAGE, OBJ_FONT, OBJ_STRING_FORMAT = range(1, 8)

# Path point types.
PT_START, PT_LINE, PT_BEZIER, PT_CLOSE = 0, 1, 3, 0x80


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def argb(color, alpha=255):
    """An EMF+ ARGB value from (r, g, b) and an alpha."""
    r, g, b = color
    return (alpha << 24) | (r << 16) | (g << 8) | b


def colorref(color):
    r, g, b = color
    return struct.pack("<BBBB", r, g, b, 0)


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


# ---- EMF+ records ----------------------------------------------------------------------------

def plus_record(kind, flags, data=b""):
    data = pad4(data)
    return struct.pack("<HHII", kind, flags, 12 + len(data), len(data)) + data


def plus_header(dual):
    return plus_record(0x4001, 1 if dual else 0, struct.pack("<IIII", GRAPHICS_VERSION, 1, 96, 96))


def plus_eof():
    return plus_record(0x4002, 0)


def plus_get_dc():
    return plus_record(0x4004, 0)


def plus_object(object_id, object_type, data):
    return plus_record(0x4008, object_id | (object_type << 8), data)


def plus_object_pieces(object_id, object_type, data, piece):
    """One object split over several object records, as large objects are: each record but the
    last has the continuation flag and the whole size first."""
    data = pad4(data)
    out, at = [], 0
    while len(data) - at > piece:
        out.append(plus_record(0x4008, object_id | (object_type << 8) | 0x8000,
                               struct.pack("<I", len(data)) + data[at:at + piece]))
        at += piece
    out.append(plus_record(0x4008, object_id | (object_type << 8), data[at:]))
    return b"".join(out)


def solid_brush(color, alpha=255):
    return struct.pack("<III", GRAPHICS_VERSION, 0, argb(color, alpha))


def hatch_brush(style, fore, back):
    return struct.pack("<IIIII", GRAPHICS_VERSION, 1, style, argb(fore), argb(back))


def linear_brush(rect, start, end, presets=None):
    """Colours from the rectangle's left edge to its right one; presets: [(position, colour)]."""
    flags = 0x04 if presets else 0
    data = struct.pack("<IIIi", GRAPHICS_VERSION, 4, flags, 4) + floats(*rect)
    data += struct.pack("<IIII", argb(start), argb(end), 0, 0)
    if presets:
        data += struct.pack("<I", len(presets)) + floats(*[p for p, _ in presets])
        data += b"".join(struct.pack("<I", argb(c)) for _, c in presets)
    return data


def pen(width, color, alpha=255, dash=None, join=None):
    """A pen in world units; dash: a GDI+ line style (1 dash, 2 dot, 3 dash-dot)."""
    flags, extra = 0, b""
    if join is not None:
        flags |= 0x08
        extra += struct.pack("<I", join)
    if dash is not None:
        flags |= 0x20
        extra += struct.pack("<i", dash)
    return (struct.pack("<IIII", GRAPHICS_VERSION, 0, flags, UNIT_WORLD) + floats(width) + extra +
            solid_brush(color, alpha))


def path(points, types, compressed=False):
    count = len(points)
    if compressed:
        coords = b"".join(struct.pack("<hh", int(x), int(y)) for x, y in points)
    else:
        coords = b"".join(floats(x, y) for x, y in points)
    data = struct.pack("<III", GRAPHICS_VERSION, count, 0x4000 if compressed else 0)
    return pad4(data + coords + bytes(types))


def ellipse_path(cx, cy, rx, ry):
    """An ellipse as four Bezier curves."""
    k = 0.5522847498
    pts = [(cx + rx, cy),
           (cx + rx, cy + ry * k), (cx + rx * k, cy + ry), (cx, cy + ry),
           (cx - rx * k, cy + ry), (cx - rx, cy + ry * k), (cx - rx, cy),
           (cx - rx, cy - ry * k), (cx - rx * k, cy - ry), (cx, cy - ry),
           (cx + rx * k, cy - ry), (cx + rx, cy - ry * k), (cx + rx, cy)]
    types = [PT_START] + [PT_BEZIER] * 11 + [PT_BEZIER | PT_CLOSE]
    return path(pts, types)


def font(em_pixels, family, style=0):
    name = family.encode("utf-16-le")
    return (struct.pack("<I", GRAPHICS_VERSION) + floats(em_pixels) +
            struct.pack("<IiII", UNIT_PIXEL, style, 0, len(family)) + pad4(name))


def string_format(align=0, line_align=0, flags=0):
    return (struct.pack("<IIIIIII", GRAPHICS_VERSION, flags, 0x0409, align, line_align, 0, 0) +
            floats(0) + struct.pack("<i", 0) + floats(1 / 6, 1 / 6, 1) + struct.pack("<Iii", 0, 0, 0))


def bitmap_image(width, height, pixel):
    """A 32-bit ARGB bitmap, rows from the top; pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(bytes((b, g, r, a)) for y in range(height) for x in range(width)
                    for r, g, b, a in [pixel(x, y)])
    return struct.pack("<IIiiiII", GRAPHICS_VERSION, 1, width, height, width * 4, 0x0026200A, 0) + rows


def png_image(width, height, png):
    return struct.pack("<IIiiiII", GRAPHICS_VERSION, 1, width, height, 0, 0x0026200A, 1) + png


def fill_rects(rects, color, alpha=255):
    data = struct.pack("<II", argb(color, alpha), len(rects)) + b"".join(floats(*r) for r in rects)
    return plus_record(0x400A, 0x8000, data)


def fill_polygon(points, brush_id):
    data = struct.pack("<II", brush_id, len(points)) + b"".join(floats(x, y) for x, y in points)
    return plus_record(0x400C, 0, data)


def draw_lines(points, pen_id, closed=False, compressed=False):
    if compressed:
        coords = b"".join(struct.pack("<hh", int(x), int(y)) for x, y in points)
    else:
        coords = b"".join(floats(x, y) for x, y in points)
    flags = pen_id | (0x2000 if closed else 0) | (0x4000 if compressed else 0)
    return plus_record(0x400D, flags, struct.pack("<I", len(points)) + coords)


def fill_ellipse(rect, color, alpha=255):
    return plus_record(0x400E, 0x8000, struct.pack("<I", argb(color, alpha)) + floats(*rect))


def draw_ellipse(rect, pen_id):
    return plus_record(0x400F, pen_id, floats(*rect))


def fill_pie(rect, start, sweep, color, alpha=255):
    return plus_record(0x4010, 0x8000,
                       struct.pack("<I", argb(color, alpha)) + floats(start, sweep, *rect))


def draw_arc(rect, start, sweep, pen_id):
    return plus_record(0x4012, pen_id, floats(start, sweep, *rect))


def fill_path(path_id, brush_id):
    return plus_record(0x4014, path_id, struct.pack("<I", brush_id))


def draw_path(path_id, pen_id):
    return plus_record(0x4015, path_id, struct.pack("<I", pen_id))


def draw_beziers(points, pen_id):
    return plus_record(0x4019, pen_id,
                       struct.pack("<I", len(points)) + b"".join(floats(x, y) for x, y in points))


def draw_image(image_id, src, dest):
    return plus_record(0x401A, image_id,
                       struct.pack("<Ii", 0xFFFFFFFF, UNIT_PIXEL) + floats(*src) + floats(*dest))


def draw_image_points(image_id, src, corners):
    return plus_record(0x401B, image_id,
                       struct.pack("<Ii", 0xFFFFFFFF, UNIT_PIXEL) + floats(*src) +
                       struct.pack("<I", 3) + b"".join(floats(x, y) for x, y in corners))


def draw_string(font_id, format_id, color, rect, text):
    chars = text.encode("utf-16-le")
    return plus_record(0x401C, font_id | 0x8000,
                       struct.pack("<III", argb(color), format_id, len(text)) + floats(*rect) +
                       pad4(chars))


def draw_driver_string(font_id, color, text, positions):
    glyphs = text.encode("utf-16-le")
    data = struct.pack("<IIII", argb(color), 0x1, 0, len(text)) + glyphs
    data += b"".join(floats(x, y) for x, y in positions)
    return plus_record(0x4036, font_id | 0x8000, data)


def save(index):
    return plus_record(0x4025, 0, struct.pack("<I", index))


def restore(index):
    return plus_record(0x4026, 0, struct.pack("<I", index))


def set_world_transform(m):
    return plus_record(0x402A, 0, floats(*m))


def reset_world_transform():
    return plus_record(0x402B, 0)


def translate_world(dx, dy, append=False):
    return plus_record(0x402D, 0x2000 if append else 0, floats(dx, dy))


def scale_world(sx, sy, append=False):
    return plus_record(0x402E, 0x2000 if append else 0, floats(sx, sy))


def rotate_world(degrees, append=False):
    return plus_record(0x402F, 0x2000 if append else 0, floats(degrees))


def set_page_transform(unit, scale):
    return plus_record(0x4030, unit, floats(scale))


def set_antialias(on=True):
    return plus_record(0x401E, (4 << 1) | (1 if on else 0))


def reset_clip():
    return plus_record(0x4031, 0)


def set_clip_rect(rect, mode):
    return plus_record(0x4032, mode << 8, floats(*rect))


def set_clip_path(path_id, mode):
    return plus_record(0x4033, path_id | (mode << 8))


# ---- EMF records -----------------------------------------------------------------------------

def emr(kind, data=b""):
    data = pad4(data)
    return struct.pack("<II", kind, 8 + len(data)) + data


def emr_create_brush(handle, color):
    return emr(39, struct.pack("<II", handle, 0) + colorref(color) + struct.pack("<I", 0))


def emr_create_pen(handle, width, color, style=0):
    return emr(38, struct.pack("<IIii", handle, style, width, 0) + colorref(color))


def emr_select(handle):
    return emr(37, struct.pack("<I", handle))


def emr_delete(handle):
    return emr(40, struct.pack("<I", handle))


NULL_PEN, NULL_BRUSH = 0x80000008, 0x80000005


def emr_rectangle(l, t, r, b):
    return emr(43, struct.pack("<4i", int(l), int(t), int(r), int(b)))


def emr_ellipse(l, t, r, b):
    return emr(42, struct.pack("<4i", int(l), int(t), int(r), int(b)))


def _poly16(kind, points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    bounds = struct.pack("<4i", int(min(xs)), int(min(ys)), int(max(xs)), int(max(ys)))
    return emr(kind, bounds + struct.pack("<I", len(points)) +
               b"".join(struct.pack("<hh", int(round(x)), int(round(y))) for x, y in points))


def emr_polygon16(points):
    return _poly16(86, points)


def emr_polyline16(points):
    return _poly16(87, points)


def emr_create_font(handle, height, face, weight=400):
    name = face.encode("utf-16-le")[:62]
    logfont = struct.pack("<5i8B", height, 0, 0, 0, weight, 0, 0, 0, 1, 0, 0, 0, 0)
    return emr(82, struct.pack("<I", handle) + logfont + name + b"\0" * (64 - len(name)))


def emr_set_text_color(color):
    return emr(24, colorref(color))


def emr_set_bk_mode(mode):
    return emr(18, struct.pack("<I", mode))


def emr_set_text_align(align):
    return emr(22, struct.pack("<I", align))


def emr_text_out(x, y, text):
    chars = text.encode("utf-16-le")
    head = struct.pack("<4iIff", 0, 0, -1, -1, 1, 1.0, 1.0)
    emrtext = struct.pack("<iiIIIiiiiI", int(x), int(y), len(text), 76, 0, 0, 0, -1, -1, 0)
    return emr(84, head + emrtext + pad4(chars))


class Emf:
    """A picture of width x height device pixels: its records, and the whole file."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.records = []

    def add(self, *records):
        self.records.extend(records)

    def plus(self, *plus_records):
        """An EMR_COMMENT that carries EMF+ records."""
        data = struct.pack("<I", 0x2B464D45) + b"".join(plus_records)
        self.records.append(struct.pack("<III", 70, 12 + len(data), len(data)) + data)

    def bytes(self):
        frame = [0, 0, round(self.width * 2540 / 96), round(self.height * 2540 / 96)]
        eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
        body = b"".join(self.records) + eof
        header_size = 108
        total = header_size + len(body)
        handles = 16
        header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, header_size, 0, 0, self.width - 1,
                             self.height - 1, *frame, 0x464D4520, 0x10000, total,
                             len(self.records) + 2, handles, 0, 0, 0, 0, DEVICE_PIXELS,
                             DEVICE_PIXELS, DEVICE_MM, DEVICE_MM)
        header += struct.pack("<IIIii", 0, 0, 0, DEVICE_MM * 1000, DEVICE_MM * 1000)
        assert len(header) == header_size
        return header + body
