#!/usr/bin/env python3
"""Draws the 32 x 32 icons of the compilation types (the new-compilation sheet's list shows them):
a disc, with a mark of what the compilation holds in its lower right corner. Run it in this folder
to make them again; the PNG files are kept beside it.

    python3 make-type-icons.py
"""
import math
import struct
import zlib

SIZE = 32
SUB = 8  # samples per pixel along each axis


class Canvas:
    def __init__(self):
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(SIZE)] for _ in range(SIZE)]

    @staticmethod
    def covered(inside):
        """Each pixel with the share of its samples inside(x, y) holds, where that is not 0."""
        for py in range(SIZE):
            for px in range(SIZE):
                hits = sum(1 for sy in range(SUB) for sx in range(SUB)
                           if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB))
                if hits:
                    yield px, py, hits / (SUB * SUB)

    def paint(self, inside, color, alpha=1.0):
        """Lays color over the pixels, each as much as inside(x, y) holds of its samples; color
        may be a function of (x, y)."""
        for px, py, share in self.covered(inside):
            a = alpha * share
            c = color(px + 0.5, py + 0.5) if callable(color) else color
            r, g, b, da = self.px[py][px]
            oa = a + da * (1 - a)
            mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
            self.px[py][px] = (mix(c[0], r), mix(c[1], g), mix(c[2], b), oa)

    def clear(self, inside):
        for px, py, share in self.covered(inside):
            r, g, b, a = self.px[py][px]
            self.px[py][px] = (r, g, b, a * (1 - share))

    def save(self, path):
        rows = b""
        for row in self.px:
            rows += b"\0" + bytes(
                v for r, g, b, a in row
                for v in (round(r * 255), round(g * 255), round(b * 255), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(rows, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255 for i in (1, 3, 5))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry, angle):
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * ca + dy * sa, -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1

    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    return inside


OUTLINE = rgb("#5b6472")


def disc(c, cx=15.5, cy=15.5, r=14.5):
    """A disc: a silver face with a faint sheen of colour, a rim, a clear hub and its hole."""
    def face(x, y):
        angle = math.atan2(y - cy, x - cx)
        light = 0.80 + 0.14 * math.cos(2 * (angle - 0.6))
        tint = (0.05 * math.cos(angle * 3), 0.05 * math.cos(angle * 3 + 2.1),
                0.06 * math.cos(angle * 3 + 4.2))
        return tuple(min(1.0, max(0.0, light + t)) for t in tint)

    c.paint(circle(cx, cy, r + 0.6), OUTLINE)
    c.paint(circle(cx, cy, r - 0.3), face)
    c.paint(circle(cx, cy, r * 0.38), OUTLINE, 0.55)
    c.paint(circle(cx, cy, r * 0.38 - 0.8), rgb("#f3f5f8"))
    c.clear(circle(cx, cy, r * 0.15))


def page(c, x0, y0, x1, y1, lines, fold=3.5):
    shape = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    grown = polygon([(x0 - 0.8, y0 - 0.8), (x1 - fold + 0.3, y0 - 0.8), (x1 + 0.8, y0 + fold - 0.3),
                     (x1 + 0.8, y1 + 0.8), (x0 - 0.8, y1 + 0.8)])
    c.paint(grown, OUTLINE)
    c.paint(shape, rgb("#ffffff"))
    c.paint(polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)]), rgb("#c9d0da"))
    y = y0 + fold + 1.6
    while y + 1.1 <= y1 - 1.2:
        c.paint(rect(x0 + 1.8, y, x1 - 1.8, y + 1.1), lines)
        y += 2.6


def note(c, x, y, size=1.0, colour=rgb("#20242c")):
    """An eighth note whose head lies at (x, y), size times the small one."""
    k = size
    c.paint(ellipse(x, y, 3.0 * k, 2.1 * k, -0.45), colour)
    c.paint(rect(x + 2.0 * k, y - 11.5 * k, x + 3.3 * k, y - 0.5 * k), colour)
    c.paint(polygon([(x + 2.0 * k, y - 11.5 * k), (x + 7.0 * k, y - 7.0 * k),
                     (x + 6.6 * k, y - 5.0 * k), (x + 3.3 * k, y - 8.0 * k)]), colour)


def floppy(c, x0, y0, x1, y1):
    c.paint(rect(x0 - 0.8, y0 - 0.8, x1 + 0.8, y1 + 0.8), rgb("#1e2a3a"))
    c.paint(rect(x0, y0, x1, y1), rgb("#2f5d9e"))
    c.paint(rect(x0 + 3.5, y0, x1 - 3.0, y0 + 4.5), rgb("#c7ccd4"))
    c.paint(rect(x1 - 6.0, y0 + 0.8, x1 - 4.6, y0 + 3.7), rgb("#2f5d9e"))
    c.paint(rect(x0 + 2.0, y1 - 6.5, x1 - 2.0, y1), rgb("#f4f5f7"))


def film(c, x0, y0, x1, y1):
    c.paint(rect(x0, y0, x1, y1), rgb("#23262d"))
    x = x0 + 1.0
    while x + 1.6 <= x1 - 0.5:
        c.paint(rect(x, y0 + 0.9, x + 1.6, y0 + 2.3), rgb("#e8eaee"))
        c.paint(rect(x, y1 - 2.3, x + 1.6, y1 - 0.9), rgb("#e8eaee"))
        x += 3.0
    c.paint(rect(x0 + 1.0, y0 + 3.3, x0 + (x1 - x0) / 2 - 0.6, y1 - 3.3), rgb("#5aa0e6"))
    c.paint(rect(x0 + (x1 - x0) / 2 + 0.6, y0 + 3.3, x1 - 1.0, y1 - 3.3), rgb("#e6a23c"))


def hard_disk(c, x0, y0, x1, y1):
    c.paint(rect(x0 - 0.8, y0 - 0.8, x1 + 0.8, y1 + 0.8), OUTLINE)
    c.paint(rect(x0, y0, x1, y1), lambda x, y: tuple(0.62 + 0.25 * (y1 - y) / (y1 - y0)
                                                     for _ in range(3)))
    c.paint(rect(x0 + 1.5, y1 - 3.0, x1 - 7.0, y1 - 1.8), rgb("#7a828e"))
    c.paint(circle(x1 - 3.0, y1 - 2.4, 1.3), rgb("#3cc04a"))


BLUE = rgb("#2f6fd0")
GREY = rgb("#8a929e")


def make(name, draw):
    c = Canvas()
    draw(c)
    c.save(name)


make("type-iso.png", lambda c: (disc(c), page(c, 18, 14, 30, 31, BLUE)))
make("type-boot.png", lambda c: (disc(c), floppy(c, 17, 17, 30.5, 30.5)))
make("type-hybrid.png",
     lambda c: (disc(c), page(c, 13, 12, 24, 27, GREY), page(c, 19, 16, 30.5, 31, BLUE)))
make("type-audio.png", lambda c: (disc(c), note(c, 20.0, 27.0, 1.3)))
make("type-image.png", lambda c: (disc(c), page(c, 18, 14, 30, 31, GREY)))
make("type-copy.png",
     lambda c: (disc(c, 11.5, 11.5, 10.5), disc(c, 19.5, 19.5, 11.5)))
make("type-mixed.png", lambda c: (disc(c), page(c, 12, 16, 22, 31, BLUE), note(c, 24, 28.5)))
make("type-video.png", lambda c: (disc(c), film(c, 13, 19, 31, 30)))
make("type-hfs.png", lambda c: (disc(c), hard_disk(c, 15, 21, 30.5, 30)))
