#!/usr/bin/env python3
"""Draws the shell extension's 16x16 icons (volume types and mount states) as PNG files.

Run it in this folder when an icon changes; the PNG files are kept in the tree.
"""
import struct
import zlib


def png(path, pixels):
    rows = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def canvas():
    return [[(0, 0, 0, 0)] * 16 for _ in range(16)]


def disc(rim, face):
    p = canvas()
    for y in range(16):
        for x in range(16):
            d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            if d <= 7.5:
                p[y][x] = rim if d > 6.5 else face
            if d <= 1.6:
                p[y][x] = (0, 0, 0, 0)
    return p


def mark(p, points, color):
    for x, y in points:
        p[y][x] = color
    return p


data = disc((60, 60, 90, 255), (170, 190, 230, 255))
audio = disc((60, 60, 90, 255), (235, 205, 120, 255))
# a note on the audio disc
mark(audio, [(10, y) for y in range(3, 10)] + [(11, 3), (12, 4), (8, 9), (9, 9), (8, 10), (9, 10)],
     (40, 40, 40, 255))
unreadable = disc((120, 120, 120, 255), (210, 210, 210, 255))
cross = [(i, i) for i in range(3, 13)] + [(15 - i, i) for i in range(3, 13)]
mark(unreadable, cross + [(x + 1, y) for x, y in cross if x < 15], (200, 30, 30, 255))
tick = [(3, 8), (4, 9), (5, 10), (6, 11), (7, 10), (8, 9), (9, 8), (10, 7), (11, 6), (12, 5), (13, 4)]
once = mark(canvas(), tick + [(x, y + 1) for x, y in tick], (140, 140, 140, 255))
now = mark(canvas(), tick + [(x, y + 1) for x, y in tick], (30, 150, 50, 255))

for name, pixels in [("data", data), ("audio", audio), ("unreadable", unreadable),
                     ("once-mounted", once), ("mounted", now)]:
    png(name + ".png", pixels)
