#!/usr/bin/env python3
"""Draws the reference PNG of every valid metafile of a corpus folder (tests/metafiles by default):
references/NAME.png, 200 x 200 pixels on white, the picture's frame stretched over the whole image
as kelto stretches a picture over its box. The frame is the EMF header's rclFrame, or the WMF
placeable header's box.

Two importers draw each file: Inkscape (its page is the frame; the export maps the page to the
image) and LibreOffice (it centres the picture at its natural size on an A4 page, drawn here at
200 dpi, and the frame is cut out of that page). Each file's reference is the drawing of the
program that wrote it (lo-*: LibreOffice, ink-*: Inkscape; others: Inkscape), since each reads
its own writing as meant; where the two importers disagree, references/disagreements.tsv says by
how much (ImageMagick's mean absolute error, 0 to 1). Needs inkscape, libreoffice-draw and
ImageMagick; none of them is needed to build or test, the references are committed.
Usage: python3 scripts/make-metafile-references.py [CORPUS]"""

import glob
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BOX = 200
# The files whose reference is LibreOffice's drawing, and those among them that still take
# Inkscape's (see above; none now that kelto plays EMF+).
LIBREOFFICE_DRAWS = "lo-"
INKSCAPE_STILL = set()
DPI = 200
# Files whose references are drawn from their own SVG by scripts/make-metafile-emfplus.py.
OWN_REFERENCES = ("emfplus-", "emfdual-")
# Files of GDI records that neither importer draws as meant (raster operations, palettes).
COMPUTED = "gdi-"
A4 = (210.0, 297.0)


def frame_mm(path):
    """The picture's frame size in millimetres, or None."""
    data = open(path, "rb").read()
    if path.endswith(".emf") and len(data) >= 88:
        left, top, right, bottom = struct.unpack_from("<4i", data, 24)
        return (right - left) / 100.0, (bottom - top) / 100.0
    if path.endswith(".wmf") and len(data) >= 22 and data[:4] == b"\xd7\xcd\xc6\x9a":
        left, top, right, bottom, inch = struct.unpack_from("<4hH", data, 6)
        if inch:
            return abs(right - left) / inch * 25.4, abs(bottom - top) / inch * 25.4
    return None


def inkscape(path, out, home):
    subprocess.run(["inkscape", path, "--export-type=png", "--export-area-page",
                    f"--export-width={BOX}", f"--export-height={BOX}",
                    "--export-background=white", "--export-background-opacity=1",
                    f"--export-filename={out}"], env=dict(os.environ, HOME=home),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)


def without_escapes(path, work):
    """A copy of a WMF without its escape records (a producer's private data), else the path."""
    data = open(path, "rb").read()
    start = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
    if not path.endswith(".wmf") or len(data) < start + 18:
        return path
    out, at = bytearray(data[:start + 18]), start + 18
    while at + 6 <= len(data):
        words, function = struct.unpack_from("<IH", data, at)
        if words < 3:
            return path
        if function != 0x0626:
            out += data[at:at + words * 2]
        if function == 0:
            break
        at += words * 2
    copy = os.path.join(work, "plain", os.path.basename(path))
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    with open(copy, "wb") as f:
        f.write(out)
    return copy


def libreoffice(path, out, home, work):
    size = frame_mm(path)
    path = without_escapes(path, work)
    if not size or not (0 < size[0] <= A4[0] and 0 < size[1] <= A4[1]):
        return False
    scale = DPI / 25.4
    width, height = round(A4[0] * scale), round(A4[1] * scale)
    options = ('png:draw_png_Export:{"PixelWidth":{"type":"long","value":"%d"},'
               '"PixelHeight":{"type":"long","value":"%d"}}' % (width, height))
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to", options, "--outdir",
                    work, path], env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=180)
    page = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".png")
    fw, fh = size[0] * scale, size[1] * scale
    crop = "%dx%d+%d+%d" % (round(fw), round(fh), round((width - fw) / 2), round((height - fh) / 2))
    subprocess.run(["convert", page, "-background", "white", "-flatten", "-crop", crop, "+repage",
                    "-resize", f"{BOX}x{BOX}!", out], check=True)
    os.remove(page)
    return True


def mae(a, b):
    run = subprocess.run(["compare", "-metric", "MAE", a, b, "null:"], capture_output=True,
                         text=True)
    text = run.stderr.strip()
    return float(text[text.index("(") + 1:text.index(")")]) if "(" in text else None


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "tests", "metafiles")
    refs = os.path.join(corpus, "references")
    os.makedirs(refs, exist_ok=True)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for path in sorted(glob.glob(os.path.join(corpus, "generated", "*.emf")) +
                           glob.glob(os.path.join(corpus, "generated", "*.wmf"))):
            name = os.path.basename(path)
            # Their references are computed by scripts/make-metafile-gdi-corpus.py, or drawn
            # from their own SVG by scripts/make-metafile-emfplus.py.
            if name.startswith(COMPUTED) or name.startswith(OWN_REFERENCES):
                continue
            ink, lo = os.path.join(tmp, "ink.png"), os.path.join(tmp, "lo.png")
            inkscape(path, ink, tmp)
            has_lo = libreoffice(path, lo, tmp, tmp)
            wanted = name.startswith(LIBREOFFICE_DRAWS) and name not in INKSCAPE_STILL
            chosen = lo if wanted and has_lo else ink
            os.replace(chosen, os.path.join(refs, name + ".png"))
            other = ink if chosen == lo else lo
            if has_lo and os.path.exists(other):
                rows.append((name, "libreoffice" if chosen == lo else "inkscape",
                             mae(os.path.join(refs, name + ".png"), other)))
    with open(os.path.join(refs, "disagreements.tsv"), "w") as f:
        f.write("# file\treference used\tmean absolute difference to the other importer (0-1)\n")
        for name, used, d in rows:
            f.write(f"{name}\t{used}\t{d:.4f}\n" if d is not None else f"{name}\t{used}\t?\n")


if __name__ == "__main__":
    main()
