#!/usr/bin/env python3
"""Draws the program icon, a blue tile with a white rising bar chart, and
writes it as a Windows .ico (16 to 48 pixels as bitmaps, 256 as PNG).
Drawn here at build time from a few shapes, so the repository holds no art.
  make_icon.py OUT.ico [PREVIEW.png]"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
TOP = (0x3B, 0x82, 0xF6)     # tile colour at the top
BOTTOM = (0x1D, 0x4E, 0xD8)  # and at the bottom
# Bars as (left, right, top) in tile units; all stand on the base line.
BARS = ((0.20, 0.34, 0.56), (0.43, 0.57, 0.40), (0.66, 0.80, 0.22))
BASE = 0.80
MARGIN, RADIUS = 0.03, 0.20


def inside_tile(x, y):
    lo, hi = MARGIN + RADIUS, 1 - MARGIN - RADIUS
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2 and MARGIN <= x <= 1 - MARGIN and MARGIN <= y <= 1 - MARGIN


def inside_chart(x, y):
    if any(left <= x <= right and top <= y <= BASE for left, right, top in BARS):
        return True
    return 0.14 <= x <= 0.86 and BASE + 0.02 <= y <= BASE + 0.07  # the ground line


def render(size):
    """Rows of (r, g, b, a) from the top, each pixel averaged over samples."""
    rows = []
    n = 4 if size <= 48 else 2  # samples per pixel side: smooth edges, quick build
    for py in range(size):
        row = []
        for px in range(size):
            tile = chart = 0
            for sy in range(n):
                for sx in range(n):
                    x, y = (px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size
                    if inside_tile(x, y):
                        tile += 1
                        chart += inside_chart(x, y)
            t = py / max(size - 1, 1)
            blue = [round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)]
            if tile == 0:
                row.append((0, 0, 0, 0))
                continue
            w = chart / tile  # white share of the covered part
            rgb = tuple(round(c * (1 - w) + 255 * w) for c in blue)
            row.append(rgb + (round(255 * tile / (n * n)),))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit bitmap as an icon holds it: double height, bottom-up BGRA,
    then an all-clear AND mask (the alpha channel does the masking)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def main():
    images = [(size, png(render(size)) if size >= 256 else dib(render(size))) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(images[-1][1])


if __name__ == "__main__":
    main()
