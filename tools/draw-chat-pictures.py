#!/usr/bin/env python3
"""Draws the chat's own pictures into resources/: the more panel's photo and camera buttons (normal
and pressed) and the blank backgrounds of the chat bar's and the chat navigation's right buttons.
Run it again after changing a drawing; it needs only Python's standard library.

    python3 tools/draw-chat-pictures.py
"""

import math
import struct
import zlib
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent / "resources"
SAMPLES = 4  # per side of a pixel, for smooth edges


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                     chunk(b"IEND", b""))


def render(size, shapes):
    """shapes: (inside(x, y) -> bool, colour) painted in order over a clear square of size x size."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour = None
                    for inside, paint in shapes:
                        if inside(x, y):
                            colour = paint
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 255
            count = SAMPLES * SAMPLES
            covered = a / 255
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / covered), round(g / covered), round(b / covered), round(a / count)))
        rows.append(row)
    return rows


def rounded_square(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d = (side(a, b, x, y), side(b, c, x, y), side(c, a, x, y))
        return not (min(d) < 0 < max(d))
    return inside


WHITE = (255, 255, 255)


def photo_button(tile):
    """A framed landscape: two hills under a sun."""
    return [
        (rounded_square(0.04, 0.04, 0.96, 0.96, 0.2), tile),
        (rounded_square(0.22, 0.27, 0.78, 0.73, 0.05), WHITE),
        (rounded_square(0.26, 0.31, 0.74, 0.69, 0.02), tile),
        (circle(0.62, 0.42, 0.06), WHITE),
        (triangle((0.27, 0.68), (0.42, 0.45), (0.57, 0.68)), WHITE),
        (triangle((0.47, 0.68), (0.58, 0.53), (0.73, 0.68)), WHITE),
    ]


def camera_button(tile):
    """A camera body with its lens and viewfinder bump."""
    return [
        (rounded_square(0.04, 0.04, 0.96, 0.96, 0.2), tile),
        (rounded_square(0.40, 0.26, 0.60, 0.36, 0.03), WHITE),
        (rounded_square(0.20, 0.33, 0.80, 0.72, 0.07), WHITE),
        (circle(0.5, 0.525, 0.14), tile),
        (circle(0.5, 0.525, 0.09), WHITE),
        (circle(0.71, 0.40, 0.025), tile),
    ]


def main():
    normal = (32, 134, 158)   # the chat's accent colour
    pressed = (22, 94, 111)
    buttons = {"photo": photo_button, "camera": camera_button}
    for name, draw in buttons.items():
        for suffix, tile in (("", normal), ("Selected", pressed)):
            # 50 x 50 points, drawn at twice that.
            write_png(RESOURCES / f"chatBar_colorMore_{name}{suffix}@2x.png", 100, 100, render(100, draw(tile)))
    # The chat bar's right button does nothing: its background (the image named by two spaces) shows
    # nothing either, 35 x 35 points of clear pixels. So does the right button of the chat's own
    # navigation controller, whose background is the image named by one space.
    for name in ("  @2x.png", " @2x.png"):
        write_png(RESOURCES / name, 70, 70, [[(0, 0, 0, 0)] * 70 for _ in range(70)])


if __name__ == "__main__":
    main()
