#!/usr/bin/python3
"""Writes the movie engine's device font: the outlines of a TrueType font's Latin
characters as a one-font SWF movie (a DefineFont3 tag), kept in a C++ byte array that the
engine reads with its own movie reader.

usage: make-device-font.py FONT.ttf OUT.cpp

Movies name fonts they do not embed ("_sans", "Arial", "Times New Roman"...); the player
draws all such text in this one face. Reading the TrueType file is fontTools' work
(Debian's python3-fonttools): its pen gives each glyph's contours as lines and quadratic
curves, which the movie format stores as they are.
"""
import struct
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

EM = 20480  # DefineFont3's em square, in its units
# Printable ASCII, Latin-1, and the punctuation Windows-1252 adds.
CODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [
    0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192, 0x2C6, 0x2DC, 0x2013, 0x2014, 0x2018, 0x2019,
    0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122]


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, n):
        self.bits += [(value >> i) & 1 for i in range(n - 1, -1, -1)]

    def s(self, value, n):
        self.u(value & ((1 << n) - 1), n)

    def data(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))


def width(*values):
    return max(max(abs(v).bit_length() + 1 for v in values), 2)


class RecordPen(BasePen):
    """Shape records of one glyph: fill style 0 on the first contour, y down, integer
    positions (each delta from the rounded position before it, so that nothing drifts)."""

    def __init__(self, glyph_set, scale):
        super().__init__(glyph_set)
        self.scale = scale
        self.out = Bits()
        self.out.u(1, 4)  # one fill index bit
        self.out.u(0, 4)  # no line styles
        self.at = (0, 0)
        self.first = True
        self.x_min = self.y_min = 1 << 30
        self.x_max = self.y_max = -(1 << 30)

    def point(self, p):
        x, y = round(p[0] * self.scale), round(-p[1] * self.scale)
        self.x_min, self.x_max = min(self.x_min, x), max(self.x_max, x)
        self.y_min, self.y_max = min(self.y_min, y), max(self.y_max, y)
        return x, y

    def _moveTo(self, p):
        x, y = self.point(p)
        n = max(abs(x).bit_length(), abs(y).bit_length()) + 1
        self.out.u(0, 1)  # a style change
        self.out.u(0, 3)  # no new styles, line style or fill style 1
        self.out.u(1 if self.first else 0, 1)  # fill style 0
        self.out.u(1, 1)  # move to
        self.out.u(n, 5)
        self.out.s(x, n)
        self.out.s(y, n)
        if self.first:
            self.out.u(1, 1)
            self.first = False
        self.at = self.start = (x, y)

    def _lineTo(self, p):
        self.line_to(*self.point(p))

    def line_to(self, x, y):
        dx, dy = x - self.at[0], y - self.at[1]
        if dx == 0 and dy == 0:
            return
        n = width(dx, dy)
        self.out.u(0b11, 2)
        self.out.u(n - 2, 4)
        self.out.u(1, 1)  # a general line
        self.out.s(dx, n)
        self.out.s(dy, n)
        self.at = (x, y)

    def _qCurveToOne(self, p1, p2):
        cx, cy = self.point(p1)
        x, y = self.point(p2)
        d = (cx - self.at[0], cy - self.at[1], x - cx, y - cy)
        if not any(d):
            return
        n = width(*d)
        self.out.u(0b10, 2)
        self.out.u(n - 2, 4)
        for v in d:
            self.out.s(v, n)
        self.at = (x, y)

    def _curveToOne(self, p1, p2, p3):
        raise SystemExit("the font has cubic outlines: give a TrueType font")

    def _closePath(self):
        # TrueType contours close themselves; the movie's must be closed by an edge
        self.line_to(*self.start)

    def _endPath(self):
        self.line_to(*self.start)

    def records(self):
        self.out.u(0, 6)  # end of shape
        return self.out.data()


def rect(x_min, x_max, y_min, y_max):
    n = width(x_min, x_max, y_min, y_max)
    b = Bits()
    b.u(n, 5)
    for v in (x_min, x_max, y_min, y_max):
        b.s(v, n)
    return b.data()


def font_tag(path):
    font = TTFont(path)
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    scale = EM / font["head"].unitsPerEm
    codes = [c for c in CODES if c in cmap]
    shapes, advances, bounds = [], [], []
    for code in codes:
        name = cmap[code]
        pen = RecordPen(glyph_set, scale)
        glyph_set[name].draw(pen)
        shapes.append(pen.records())
        advances.append(round(font["hmtx"][name][0] * scale))
        bounds.append(rect(pen.x_min, pen.x_max, pen.y_min, pen.y_max) if pen.x_min <= pen.x_max else rect(0, 0, 0, 0))
    family = font["name"].getDebugName(1).encode("ascii", "replace")
    n = len(codes)
    offsets = 4 * n + 4  # the offset table and the code table's offset, all 32-bit
    table = b""
    for shape in shapes:
        table += struct.pack("<I", offsets)
        offsets += len(shape)
    body = struct.pack("<HBB", 1, 0x80 | 0x08 | 0x04, 0) + bytes([len(family)]) + family + struct.pack("<H", n)
    body += table + struct.pack("<I", offsets) + b"".join(shapes)
    body += b"".join(struct.pack("<H", c) for c in codes)
    hhea = font["hhea"]
    body += struct.pack("<HHh", round(hhea.ascent * scale), round(-hhea.descent * scale), round(hhea.lineGap * scale))
    body += b"".join(struct.pack("<h", a) for a in advances) + b"".join(bounds) + struct.pack("<H", 0)
    return struct.pack("<HI", 75 << 6 | 0x3F, len(body)) + body


def movie(tags):
    body = rect(0, 20, 0, 20) + struct.pack("<HH", 12 << 8, 1) + tags + struct.pack("<H", 1 << 6) + b"\0\0"
    return b"FWS" + bytes([8]) + struct.pack("<I", 8 + len(body)) + body


def main(font_path, out_path):
    data = movie(font_tag(font_path))
    lines = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
    source = ("// Written by cmake/make-device-font.py from " + font_path.rsplit("/", 1)[-1] + ": do not edit.\n"
              "#include <cstddef>\n#include <cstdint>\n\nnamespace kv::movies {\n\n"
              "extern const uint8_t kDeviceFontMovie[] = {\n    " + ",\n    ".join(lines) + "};\n"
              "extern const size_t kDeviceFontMovieSize = sizeof kDeviceFontMovie;\n\n}  // namespace kv::movies\n")
    with open(out_path + ".tmp", "w") as f:
        f.write(source)
    import os
    os.replace(out_path + ".tmp", out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
