#!/usr/bin/env python3
"""Remakes the generated part of tests/metafiles/: drawings written here as SVG (shapes, line
styles, Cyrillic text in several fonts and sizes, rotated text, gradients, embedded bitmaps,
clipping), each exported as EMF and WMF by LibreOffice Draw (which writes EMF+ dual records) and
by Inkscape, and a few broken files cut from them. Needs libreoffice-draw and inkscape; run it
from any folder: python3 scripts/make-metafile-corpus.py"""

import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "tests", "metafiles"))
SOURCES = os.path.join(CORPUS, "sources")

RU = "Съешь же ещё этих мягких французских булок"


def png(w, h, pixel):
    """A small RGBA PNG, every pixel from pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def data_uri(data):
    return "data:image/png;base64," + base64.b64encode(data).decode()


CHECKER = png(16, 16, lambda x, y: (200, 40, 40, 255) if (x // 4 + y // 4) % 2 else (250, 230, 60, 255))
RAMP = png(32, 24, lambda x, y: (x * 8, y * 10, 255 - x * 8, 255))
PHOTO = png(40, 30, lambda x, y: (min(255, 60 + x * 4), min(255, 120 + y * 4), 90 + (x * y) % 120, 255))


def svg(body, w=160, h=120, defs=""):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}mm" height="{h}mm" viewBox="0 0 {w} {h}">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')


# name -> (feature, svg text). The feature names the comparison test's group.
DRAWINGS = {
    "shapes": ("shapes", svg(
        '<rect x="10" y="10" width="60" height="40" fill="#3060c0" stroke="#000" stroke-width="1"/>'
        '<ellipse cx="115" cy="30" rx="35" ry="20" fill="#e04040" stroke="#202020" stroke-width="2"/>'
        '<polygon points="20,110 50,60 80,110" fill="#40a040"/>'
        '<polygon points="120,60 128,82 150,82 132,96 140,118 120,104 100,118 108,96 90,82 112,82" '
        'fill="#f0c020" stroke="#805000" stroke-width="1.5"/>')),
    "rounded": ("shapes", svg(
        '<rect x="10" y="10" width="140" height="100" rx="15" fill="#f4f4ff" stroke="#4040a0" stroke-width="3"/>'
        '<circle cx="50" cy="60" r="28" fill="#a0d0f0" stroke="#2060a0" stroke-width="2"/>'
        '<rect x="90" y="35" width="45" height="50" rx="8" fill="#ffb060"/>')),
    "lines": ("lines", svg(
        ''.join(f'<line x1="10" y1="{12 + i * 14}" x2="150" y2="{12 + i * 14}" stroke="#000" '
                f'stroke-width="{w}" stroke-dasharray="{d}"/>'
                for i, (w, d) in enumerate([(0.5, "none"), (1, "none"), (2, "6,3"), (2, "1,3"),
                                            (3, "8,3,1,3"), (4, "none"), (6, "none"), (1.5, "4,4")])))),
    "polylines": ("lines", svg(
        '<polyline points="10,100 40,20 70,90 100,30 130,95 150,40" fill="none" stroke="#c03030" '
        'stroke-width="4" stroke-linejoin="round" stroke-linecap="round"/>'
        '<polyline points="10,60 40,70 70,50 100,75 150,55" fill="none" stroke="#3030c0" '
        'stroke-width="6" stroke-linejoin="miter" stroke-linecap="butt"/>'
        '<polyline points="10,110 60,110 60,80" fill="none" stroke="#208020" stroke-width="8" '
        'stroke-linejoin="bevel" stroke-linecap="square"/>')),
    "curves": ("shapes", svg(
        '<path d="M10,100 C40,10 80,10 110,80 S150,110 150,40" fill="none" stroke="#8000a0" stroke-width="3"/>'
        '<path d="M20,60 A30,20 0 1,1 80,60" fill="none" stroke="#006080" stroke-width="2"/>'
        '<path d="M90,110 Q120,60 150,110 Z" fill="#60c0a0" stroke="#000" stroke-width="1"/>')),
    "evenodd": ("shapes", svg(
        '<path d="M10,10 H150 V110 H10 Z M40,30 H120 V90 H40 Z" fill="#405080" fill-rule="evenodd"/>'
        '<path d="M80,40 L95,85 L55,57 L105,57 L65,85 Z" fill="#e08020" fill-rule="evenodd"/>')),
    "text-fonts": ("text", svg(
        ''.join(f'<text x="6" y="{16 + i * 19}" font-family="{f}" font-size="{s}" fill="#000">{t}</text>'
                for i, (f, s, t) in enumerate([
                    ("Liberation Sans", 8, "Привет, мир! Liberation Sans"),
                    ("Liberation Serif", 10, "Волга впадает в Каспий"),
                    ("DejaVu Sans", 12, "Ёжик в тумане"),
                    ("Liberation Mono", 9, "Моноширинный 0123"),
                    ("DejaVu Serif", 14, "Задача № 5"),
                    ("Liberation Sans", 18, "Крупно")])))),
    "text-sizes": ("text", svg(
        ''.join(f'<text x="8" y="{y}" font-family="Liberation Sans" font-size="{s}" fill="#202080">'
                f'Размер {s}</text>' for s, y in [(5, 10), (7, 20), (10, 34), (14, 52), (20, 76), (28, 108)]))),
    "text-rotated": ("text", svg(
        '<text x="20" y="100" font-family="Liberation Sans" font-size="12" transform="rotate(-30 20 100)">'
        'Наклонный текст</text>'
        '<text x="140" y="10" font-family="Liberation Serif" font-size="11" transform="rotate(90 140 10)">'
        'Вертикально</text>'
        '<text x="20" y="20" font-family="DejaVu Sans" font-size="9" fill="#a00000" '
        'transform="rotate(15 20 20)">Под углом 15°</text>')),
    "text-styles": ("text", svg(
        '<text x="8" y="20" font-family="Liberation Sans" font-size="12" font-weight="bold">Жирный шрифт</text>'
        '<text x="8" y="42" font-family="Liberation Serif" font-size="12" font-style="italic" fill="#006000">Курсив</text>'
        '<text x="8" y="64" font-family="Liberation Sans" font-size="12" text-decoration="underline" fill="#0000c0">Подчёркнутый</text>'
        '<text x="80" y="90" font-family="Liberation Sans" font-size="12" text-anchor="middle">По центру</text>'
        '<text x="152" y="112" font-family="Liberation Sans" font-size="10" text-anchor="end" fill="#800080">Справа</text>')),
    "text-diagram": ("text", svg(
        '<rect x="8" y="8" width="60" height="30" fill="#fff0c0" stroke="#000"/>'
        '<text x="38" y="27" font-family="Liberation Sans" font-size="8" text-anchor="middle">Начало</text>'
        '<rect x="92" y="8" width="60" height="30" fill="#c0f0ff" stroke="#000"/>'
        '<text x="122" y="27" font-family="Liberation Sans" font-size="8" text-anchor="middle">Ввод</text>'
        '<path d="M68,23 H90" stroke="#000" stroke-width="1.2"/><path d="M90,23 l-5,-3 v6 z" fill="#000"/>'
        '<polygon points="80,60 120,80 80,100 40,80" fill="#d0ffd0" stroke="#000"/>'
        '<text x="80" y="83" font-family="Liberation Sans" font-size="8" text-anchor="middle">x &gt; 0 ?</text>'
        '<path d="M122,38 V50 L84,62" fill="none" stroke="#000"/>'
        f'<text x="10" y="115" font-family="Liberation Serif" font-size="6">{RU}</text>')),
    "gradient-linear": ("gradient", svg(
        '<rect x="10" y="10" width="140" height="45" fill="url(#g1)"/>'
        '<rect x="10" y="65" width="65" height="45" fill="url(#g2)"/>'
        '<rect x="85" y="65" width="65" height="45" fill="url(#g3)" stroke="#000"/>',
        defs='<linearGradient id="g1" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ff0000"/>'
             '<stop offset="1" stop-color="#0000ff"/></linearGradient>'
             '<linearGradient id="g2" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>'
             '<stop offset="1" stop-color="#008000"/></linearGradient>'
             '<linearGradient id="g3" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ffff00"/>'
             '<stop offset="1" stop-color="#800080"/></linearGradient>')),
    "gradient-radial": ("gradient", svg(
        '<ellipse cx="50" cy="60" rx="40" ry="40" fill="url(#r1)"/>'
        '<rect x="100" y="20" width="50" height="80" fill="url(#r2)"/>',
        defs='<radialGradient id="r1"><stop offset="0" stop-color="#ffffff"/>'
             '<stop offset="1" stop-color="#c00000"/></radialGradient>'
             '<radialGradient id="r2"><stop offset="0" stop-color="#00ffff"/>'
             '<stop offset="1" stop-color="#000080"/></radialGradient>')),
    "bitmap": ("bitmap", svg(
        f'<image x="10" y="10" width="60" height="60" xlink:href="{data_uri(CHECKER)}" '
        'preserveAspectRatio="none" style="image-rendering:optimizeSpeed"/>'
        f'<image x="80" y="20" width="70" height="50" xlink:href="{data_uri(RAMP)}" preserveAspectRatio="none"/>'
        '<rect x="10" y="80" width="140" height="30" fill="none" stroke="#000" stroke-width="2"/>')),
    "bitmap-photo": ("bitmap", svg(
        f'<image x="0" y="0" width="160" height="120" xlink:href="{data_uri(PHOTO)}" preserveAspectRatio="none"/>'
        '<circle cx="80" cy="60" r="25" fill="none" stroke="#ffffff" stroke-width="3"/>')),
    "clip-rect": ("clip", svg(
        '<g clip-path="url(#c1)"><circle cx="80" cy="60" r="55" fill="#2080ff"/>'
        '<path d="M0,0 L160,120 M160,0 L0,120" stroke="#ff2020" stroke-width="8"/></g>',
        defs='<clipPath id="c1"><rect x="30" y="25" width="100" height="70"/></clipPath>')),
    "clip-circle": ("clip", svg(
        '<g clip-path="url(#c2)">' +
        ''.join(f'<rect x="{x}" y="0" width="10" height="120" fill="{c}"/>'
                for x, c in zip(range(0, 160, 20), ["#e03030", "#30a030", "#3030e0", "#e0a030"] * 2)) +
        '</g>',
        defs='<clipPath id="c2"><circle cx="80" cy="60" r="50"/></clipPath>')),
    "transparency": ("shapes", svg(
        '<rect x="10" y="10" width="90" height="70" fill="#ff0000"/>'
        '<rect x="60" y="40" width="90" height="70" fill="#0000ff" fill-opacity="0.5"/>'
        '<circle cx="50" cy="85" r="25" fill="#00a000" opacity="0.6"/>')),
}

# Who writes the files, and how. LibreOffice opens the SVG as a Draw document.
PRODUCERS = {
    "lo": lambda src, out, fmt: ["soffice", "--headless", "--norestore", "--convert-to", fmt,
                                 "--outdir", out, src],
    "ink": lambda src, out, fmt: ["inkscape", src, f"--export-type={fmt}",
                                  f"--export-filename={os.path.join(out, os.path.basename(src)[:-4] + '.' + fmt)}"],
}


def run(command, env):
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=180)


def make_broken(valid):
    """Broken files cut from generated ones: each has one fault the format does not allow."""
    out = os.path.join(CORPUS, "broken")
    os.makedirs(out, exist_ok=True)
    emf = open(os.path.join(valid, "lo-shapes.emf"), "rb").read()
    wmf = open(os.path.join(valid, "ink-shapes.wmf"), "rb").read()
    first = struct.unpack_from("<I", emf, 4)[0]  # the header record's size
    cases = {
        "emf-truncated-half.emf": emf[:len(emf) // 2],
        "emf-header-only.emf": emf[:first],
        "emf-record-past-end.emf": emf[:first + 4] + struct.pack("<I", 0x7FFFFFF0) + emf[first + 8:],
        "emf-record-size-zero.emf": emf[:first + 4] + struct.pack("<I", 0) + emf[first + 8:],
        "emf-header-size-small.emf": emf[:4] + struct.pack("<I", 40) + emf[8:],
        "emf-not-emf-signature.emf": emf[:40] + b"XEMF" + emf[44:],
        "wmf-truncated-half.wmf": wmf[:len(wmf) // 2],
        "wmf-header-only.wmf": wmf[:40],
        "wmf-record-past-end.wmf": wmf[:40] + struct.pack("<I", 0x7FFFFFF0) + wmf[44:],
    }
    for name, data in cases.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    for tool in ("soffice", "inkscape"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install libreoffice-draw inkscape")
    os.makedirs(SOURCES, exist_ok=True)
    valid = os.path.join(CORPUS, "generated")
    os.makedirs(valid, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp)  # a fresh LibreOffice profile, no stored settings
        for name, (_, text) in DRAWINGS.items():
            src = os.path.join(SOURCES, name + ".svg")
            with open(src, "w", encoding="utf-8") as f:
                f.write(text)
            for producer, command in PRODUCERS.items():
                for fmt in ("emf", "wmf"):
                    work = os.path.join(tmp, producer)
                    os.makedirs(work, exist_ok=True)
                    run(command(src, work, fmt), env)
                    shutil.move(os.path.join(work, f"{name}.{fmt}"),
                                os.path.join(valid, f"{producer}-{name}.{fmt}"))
    make_broken(valid)
    # The rows of drawings that another script writes (make-metafile-emfplus.py) are kept.
    table = os.path.join(CORPUS, "features.tsv")
    others = []
    if os.path.exists(table):
        with open(table, encoding="utf-8") as f:
            others = [line for line in f
                      if not line.startswith("#") and line.split("\t")[0] not in DRAWINGS]
    with open(table, "w", encoding="utf-8") as f:
        f.write("# drawing\tfeature (the comparison test's group)\n")
        for name, (feature, _) in DRAWINGS.items():
            f.write(f"{name}\t{feature}\n")
        f.writelines(others)


if __name__ == "__main__":
    main()
