#!/usr/bin/env python3
"""Writes metafile/WarmUpPicture.h: a small EMF of our own (shapes and a line of Latin and
Cyrillic text in Arial and Times New Roman) that a helper started ahead of need draws once before
its request comes, so that the first drawing of a real picture finds the player warm. It shares
no text with the sample pictures. Run from any folder."""
import os
import runpy
import struct

here = os.path.dirname(os.path.abspath(__file__))
# The record writers of the sample pictures' script, reused as they are.
pictures = runpy.run_path(os.path.join(here, "make-pictures.py"))
emr, emf_text, emf_font, emf_file = (pictures[name] for name in
                                     ("emr", "emf_text", "emf_font", "emf_file"))

records = [
    emr(17, struct.pack("<I", 1)),
    emr(18, struct.pack("<I", 1)),
    emr(38, struct.pack("<IIiiI", 1, 0, 2, 0, 0x404040)),
    emr(39, struct.pack("<IIII", 2, 0, 0xC0D0E0, 0)),
    emr(37, struct.pack("<I", 1)), emr(37, struct.pack("<I", 2)),
    emr(42, struct.pack("<iiii", 10, 10, 90, 70)),
    emr(43, struct.pack("<iiii", 110, 20, 190, 80)),
    emr(27, struct.pack("<ii", 10, 190)), emr(54, struct.pack("<ii", 190, 110)),
    emf_font(3, 18, "Arial"), emr(37, struct.pack("<I", 3)),
    emr(24, struct.pack("<I", 0x202020)),
    emr(22, struct.pack("<I", 24)),
    emf_text(12, 120, "Wq 3,5 km"),
    emf_font(4, 14, "Times New Roman"), emr(37, struct.pack("<I", 4)),
    emf_text(12, 150, "Ясно, щука"),
]
data = emf_file(records, handles=5)
rows = [", ".join("0x%02x" % b for b in data[i:i + 12]) for i in range(0, len(data), 12)]
with open(os.path.join(here, "..", "metafile", "WarmUpPicture.h"), "w") as out:
    out.write("#pragma once\n// Made by scripts/make-warmup-picture.py: a small EMF that a helper "
              "started ahead of need\n// draws once before its request comes (metafile/Preload.cpp)."
              "\n\n#include <cstddef>\n\nnamespace metafile {\n\n"
              "inline constexpr unsigned char kWarmUpPicture[] = {\n")
    out.write("".join("    %s,\n" % row for row in rows))
    out.write("};\n\n} // namespace metafile\n")
