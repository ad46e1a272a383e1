#!/usr/bin/env python3
"""Draws the shipped model and toggle icons as binary portable bitmaps (P4).

The screen lights the clear (white) bits of an image, so figures are drawn with 0 bits
on a background of 1 bits. Run from the repository root; writes into filesystem/kx12.
"""
import math
import os

ROOT = os.path.join("filesystem", "kx12")


def write_pbm(path, width, height, lit):
    """lit(x, y) -> True where the screen shows a pixel."""
    rows = bytearray()
    for y in range(height):
        for xb in range(0, width, 8):
            byte = 0
            for bit in range(8):
                x = xb + bit
                on = x < width and lit(x, y)
                byte = (byte << 1) | (0 if on else 1)
            rows.append(byte)
    with open(os.path.join(ROOT, path), "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height))
        f.write(rows)


def shapes(*parts):
    return lambda x, y: any(p(x, y) for p in parts)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def disc(cx, cy, r):
    return ring(cx, cy, r, 0)


def line(x0, y0, x1, y1, w=1.5):
    def f(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w
    return f


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


HELI = shapes(
    rect(4, 12, 67, 14),            # main rotor
    rect(34, 14, 37, 20),           # rotor mast
    ellipse(28, 32, 16, 11),        # cabin
    rect(40, 29, 64, 33),           # tail boom
    rect(60, 22, 63, 36),           # tail fin
    line(20, 44, 18, 50), line(36, 44, 38, 50),
    rect(10, 50, 48, 52),           # skids
)
PLANE = shapes(
    ellipse(36, 36, 30, 5),         # fuselage
    ellipse(32, 36, 6, 30),         # wing
    ellipse(64, 36, 3, 12),         # tail plane
    disc(8, 36, 3),                 # spinner
)
MULTI = shapes(
    line(14, 14, 58, 58, 2.5), line(58, 14, 14, 58, 2.5),
    ring(14, 14, 12, 9), ring(58, 14, 12, 9), ring(14, 58, 12, 9), ring(58, 58, 12, 9),
    disc(36, 36, 7),
)
NOICON = shapes(
    ring(36, 36, 30, 26),
    line(15, 57, 57, 15, 2.5),
)

# Toggle icons, 8 x 11: '#' is a lit pixel. Icon 0 of the first strip is blank.
GLYPHS = {
    "blank": [""] * 11,
    "up": ["...#....", "..###...", ".#####..", "#######.", "...#....", "...#....",
           "...#....", "...#....", "...#....", "...#....", "........"],
    "down": ["........", "...#....", "...#....", "...#....", "...#....", "...#....",
             "...#....", "#######.", ".#####..", "..###...", "...#...."],
    "mid": ["........", "........", "...#....", "..###...", ".#####..", "#######.",
            ".#####..", "..###...", "...#....", "........", "........"],
    "0": ["..###...", ".#...#..", "#.....#.", "#....##.", "#...#.#.", "#..#..#.",
          "#.#...#.", "##....#.", "#.....#.", ".#...#..", "..###..."],
    "1": ["...#....", "..##....", ".#.#....", "...#....", "...#....", "...#....",
          "...#....", "...#....", "...#....", "...#....", ".#####.."],
    "2": [".####...", "#....#..", "......#.", "......#.", ".....#..", "....#...",
          "...#....", "..#.....", ".#......", "#.......", "#######."],
    "on": ["..###...", ".#####..", "#######.", "#######.", "#######.", "#######.",
           "#######.", "#######.", "#######.", ".#####..", "..###..."],
    "off": ["..###...", ".#...#..", "#.....#.", "#.....#.", "#.....#.", "#.....#.",
            "#.....#.", "#.....#.", "#.....#.", ".#...#..", "..###..."],
    "H": ["#.....#.", "#.....#.", "#.....#.", "#.....#.", "#.....#.", "#######.",
          "#.....#.", "#.....#.", "#.....#.", "#.....#.", "#.....#."],
    "G": [".#####..", "#.....#.", "#.......", "#.......", "#.......", "#..####.",
          "#.....#.", "#.....#.", "#.....#.", "#....##.", ".####.#."],
    "D": ["#####...", "#....#..", "#.....#.", "#.....#.", "#.....#.", "#.....#.",
          "#.....#.", "#.....#.", "#.....#.", "#....#..", "#####..."],
    "M": ["#.....#.", "##...##.", "#.#.#.#.", "#..#..#.", "#.....#.", "#.....#.",
          "#.....#.", "#.....#.", "#.....#.", "#.....#.", "#.....#."],
    "N": ["#.....#.", "##....#.", "#.#...#.", "#.#...#.", "#..#..#.", "#..#..#.",
          "#...#.#.", "#...#.#.", "#....##.", "#.....#.", "#.....#."],
    "I": [".#####..", "...#....", "...#....", "...#....", "...#....", "...#....",
          "...#....", "...#....", "...#....", "...#....", ".#####.."],
    "3": [".####...", "#....#..", "......#.", ".....#..", "..###...", ".....#..",
          "......#.", "......#.", "......#.", "#....#..", ".####..."],
}

STRIPS = [
    ["blank", "up", "down", "mid", "0", "1", "2", "on"],
    ["off", "H", "G", "D", "M", "N", "I", "3"],
    ["blank", "0", "1", "2", "3", "up", "mid", "down"],
    ["on", "off", "H", "N", "blank", "blank", "blank", "blank"],
]


def strip_lit(names):
    def lit(x, y):
        glyph = GLYPHS[names[x // 8]]
        row = glyph[y] if y < len(glyph) else ""
        return x % 8 < len(row) and row[x % 8] == "#"
    return lit


def main():
    write_pbm("modelico/heli.pbm", 72, 64, HELI)
    write_pbm("modelico/plane.pbm", 72, 72, PLANE)
    write_pbm("modelico/multi.pbm", 72, 72, MULTI)
    write_pbm("media/noicon.pbm", 72, 72, NOICON)
    for i, names in enumerate(STRIPS):
        write_pbm("media/toggle%d.pbm" % i, 8 * len(names), 11, strip_lit(names))


if __name__ == "__main__":
    main()
