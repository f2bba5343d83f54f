"""A small writer of EMF and WMF files, from the format documents ([MS-EMF], [MS-WMF]): the
headers, records of little-endian fields, device-independent bitmaps, and the end record. Used
by scripts/make-metafile-gdi-corpus.py; it writes only what its records say, checking nothing."""

import struct

SRCCOPY = 0x00CC0020


def colorref(rgb, palette_index=None):
    """A COLORREF: red, green, blue, then 0; PALETTEINDEX(i) when palette_index is given."""
    if palette_index is not None:
        return 0x01000000 | palette_index
    r, g, b = rgb
    return r | g << 8 | b << 16


def dib(width, height, pixels, bits=24, table=(), table_indices=None):
    """A BITMAPINFO and its bits, bottom-up. pixels(x, y) gives an (r, g, b) colour for 24 bits,
    (r, g, b, a) premultiplied for 32, a table index for 1, 4 and 8. table: the (r, g, b) colours;
    table_indices: 16-bit palette indices instead (DIB_PAL_COLORS)."""
    entries = len(table_indices) if table_indices is not None else len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, entries, 0)
    if table_indices is not None:
        info += b"".join(struct.pack("<H", i) for i in table_indices)
        info += b"\0" * (-len(info) % 4)
    else:
        info += b"".join(bytes((b, g, r, 0)) for (r, g, b) in table)
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        if bits in (1, 4, 8):
            acc, count = 0, 0
            for x in range(width):
                acc = acc << bits | pixels(x, y)
                count += bits
                if count == 8:
                    row.append(acc)
                    acc, count = 0, 0
            if count:
                row.append(acc << (8 - count))
        elif bits == 24:
            for x in range(width):
                r, g, b = pixels(x, y)
                row += bytes((b, g, r))
        else:
            for x in range(width):
                r, g, b, a = pixels(x, y)
                row += bytes((b, g, r, a))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    return info, b"".join(rows)


class Emf:
    """Records in device pixels: the frame is width x height pixels at one pixel a millimetre."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.records = []

    def record(self, kind, fields=(), tail=b"", fmt=None):
        body = struct.pack("<" + (fmt or "i" * len(fields)), *fields) + tail
        body += b"\0" * (-len(body) % 4)
        self.records.append(struct.pack("<II", kind, 8 + len(body)) + body)
        return self

    def bytes(self):
        header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, self.width - 1,
                             self.height - 1, 0, 0, self.width * 100, self.height * 100,
                             0x464D4520, 0x10000, 0, len(self.records) + 2, 16, 0, 0, 0, 0,
                             self.width, self.height, self.width, self.height)
        eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
        data = bytearray(header + b"".join(self.records) + eof)
        struct.pack_into("<I", data, 48, len(data))
        return bytes(data)

    # Objects and state.
    def create_pen(self, index, style, width, color):
        return self.record(38, (index, style, width, 0, color))

    def create_brush(self, index, style, color, hatch=0):
        return self.record(39, (index, style, color, hatch))

    def select(self, index):
        return self.record(37, (index,))

    def delete(self, index):
        return self.record(40, (index,))

    def rop2(self, mode):
        return self.record(20, (mode,))

    def map_mode(self, mode):
        return self.record(17, (mode,))

    def window_ext(self, cx, cy):
        return self.record(9, (cx, cy))

    def viewport_ext(self, cx, cy):
        return self.record(11, (cx, cy))

    def scale_window_ext(self, x_num, x_den, y_num, y_den):
        return self.record(32, (x_num, x_den, y_num, y_den))

    def create_palette(self, index, colours):
        entries = b"".join(bytes((r, g, b, 0)) for (r, g, b) in colours)
        return self.record(49, (index, 0x0300, len(colours)), entries, fmt="iHH")

    def select_palette(self, index):
        return self.record(48, (index,))

    def realize_palette(self):
        return self.record(52)

    # Drawing.
    def rectangle(self, left, top, right, bottom):
        return self.record(43, (left, top, right, bottom))

    def move_to(self, x, y):
        return self.record(27, (x, y))

    def line_to(self, x, y):
        return self.record(54, (x, y))

    def _blit_source(self, fixed, fmt, info, bits):
        offset = 8 + struct.calcsize("<" + fmt)
        return fixed, info + bits, offset, len(info), offset + len(info), len(bits)

    def bitblt(self, x, y, cx, cy, rop, info, bits, x_src=0, y_src=0, stretch=None):
        """BITBLT, or STRETCHBLT when stretch gives the source's size (cx, cy)."""
        kind = 77 if stretch else 76
        fmt = "4i5i2i6f6i" + ("2i" if stretch else "")
        offset = 8 + struct.calcsize("<" + fmt)
        fields = (0, 0, 0, 0, x, y, cx, cy, rop, x_src, y_src, 1, 0, 0, 1, 0, 0, 0, 0, offset,
                  len(info), offset + len(info), len(bits)) + (tuple(stretch) if stretch else ())
        return self.record(kind, fields, info + bits, fmt=fmt)

    def alphablend(self, x, y, cx, cy, constant_alpha, per_pixel, info, bits, src_size):
        fmt = "4i4i4B2i6f6i2i"
        offset = 8 + struct.calcsize("<" + fmt)
        fields = (0, 0, 0, 0, x, y, cx, cy, 0, 0, constant_alpha, 1 if per_pixel else 0, 0, 0,
                  1, 0, 0, 1, 0, 0, 0, 0, offset, len(info), offset + len(info), len(bits)) + \
            tuple(src_size)
        return self.record(114, fields, info + bits, fmt=fmt)

    def transparentblt(self, x, y, cx, cy, key, info, bits, src_size):
        fmt = "4i4iI2i6f6i2i"
        offset = 8 + struct.calcsize("<" + fmt)
        fields = (0, 0, 0, 0, x, y, cx, cy, colorref(key), 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, offset,
                  len(info), offset + len(info), len(bits)) + tuple(src_size)
        return self.record(116, fields, info + bits, fmt=fmt)

    def maskblt(self, x, y, cx, cy, rop4, info, bits, mask_info, mask_bits):
        fmt = "4i4iI2i6f6i2ii4i"
        offset = 8 + struct.calcsize("<" + fmt)
        mask_at = offset + len(info) + len(bits)
        fields = (0, 0, 0, 0, x, y, cx, cy, rop4, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, offset,
                  len(info), offset + len(info), len(bits), 0, 0, 0, mask_at, len(mask_info),
                  mask_at + len(mask_info), len(mask_bits))
        return self.record(78, fields, info + bits + mask_info + mask_bits, fmt=fmt)

    def stretchdibits(self, x, y, cx, cy, info, bits, src_size, usage=0, rop=SRCCOPY):
        fmt = "4i2i2i2i4iiIii"
        offset = 8 + struct.calcsize("<" + fmt)
        fields = (0, 0, 0, 0, x, y, 0, 0, src_size[0], src_size[1], offset, len(info),
                  offset + len(info), len(bits), usage, rop, cx, cy)
        return self.record(81, fields, info + bits, fmt=fmt)

    def create_dib_pattern_brush(self, index, info, bits, usage=0):
        offset = 8 + 24
        return self.record(94, (index, usage, offset, len(info), offset + len(info), len(bits)),
                           info + bits)


class Wmf:
    """Records of 16-bit words; a placeable header when box (left, top, right, bottom) is given,
    at `inch` logical units an inch."""

    def __init__(self, box=None, inch=1000):
        self.box, self.inch = box, inch
        self.records = []
        self.objects = 0

    def record(self, function, words=(), tail=b""):
        body = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words) + tail
        body += b"\0" * (len(body) % 2)
        self.records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)
        return self

    def bytes(self):
        records = b"".join(self.records) + struct.pack("<IH", 3, 0)
        largest = max([len(r) // 2 for r in self.records] + [3])
        header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2,
                             max(self.objects, 1), largest, 0)
        out = header + records
        if self.box is not None:
            left, top, right, bottom = self.box
            words = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, self.inch, 0)
            checksum = 0
            for (w,) in struct.iter_unpack("<H", words):
                checksum ^= w
            out = words + struct.pack("<H", checksum) + out
        return out

    @staticmethod
    def _color(value):
        return (value & 0xFFFF, value >> 16)

    def window_org(self, x, y):
        return self.record(0x020B, (y, x))

    def window_ext(self, x, y):
        return self.record(0x020C, (y, x))

    def rop2(self, mode):
        return self.record(0x0104, (mode,))

    def create_pen(self, style, width, color):
        self.objects += 1
        return self.record(0x02FA, (style, width, 0) + self._color(color))

    def create_brush(self, style, color, hatch=0):
        self.objects += 1
        return self.record(0x02FC, (style,) + self._color(color) + (hatch,))

    def select(self, index):
        return self.record(0x012D, (index,))

    def delete(self, index):
        return self.record(0x01F0, (index,))

    def rectangle(self, left, top, right, bottom):
        return self.record(0x041B, (bottom, right, top, left))

    def move_to(self, x, y):
        return self.record(0x0214, (y, x))

    def line_to(self, x, y):
        return self.record(0x0213, (y, x))

    def create_palette(self, colours):
        self.objects += 1
        entries = b"".join(bytes((r, g, b, 0)) for (r, g, b) in colours)
        return self.record(0x00F7, (0x0300, len(colours)), entries)

    def select_palette(self, index):
        return self.record(0x0234, (index,))

    def realize_palette(self):
        return self.record(0x0035)

    def set_pal_entries(self, start, colours):
        entries = b"".join(bytes((r, g, b, 0)) for (r, g, b) in colours)
        return self.record(0x0037, (start, len(colours)), entries)

    def stretch_dib(self, x, y, cx, cy, info, bits, src_size, usage=0, rop=SRCCOPY):
        sw, sh = src_size
        return self.record(0x0F43, (rop & 0xFFFF, rop >> 16, usage, sh, sw, 0, 0, cy, cx, y, x),
                           info + bits)
