#!/usr/bin/env python3
"""Draws the Morvelt logo: an orange disc carrying a clipped wave, on a transparent
square. Writes resources/logo.png with nothing but the standard library."""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 256


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    radius = SIZE / 2 - 2
    dx, dy = x - cx, y - cy
    distance = math.hypot(dx, dy)
    if distance > radius:
        return (0, 0, 0, 0)

    edge = min(1.0, radius - distance)  # anti-aliased rim
    shade = 1.0 - 0.35 * distance / radius
    r, g, b = 255 * shade, 165 * shade, 30 * shade

    u = dx / radius
    wave = -0.55 * max(-0.6, min(0.6, 1.8 * math.sin(math.pi * 1.5 * u)))
    if abs(dy / radius - wave) < 0.07 and abs(u) < 0.8:
        r, g, b = 20, 20, 24

    if abs(distance - radius * 0.86) < 3:
        r, g, b = 255, 230, 190

    return (int(r), int(g), int(b), int(255 * edge))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
           + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "logo.png"
    out.write_bytes(png)
    print(f"{out}: {len(png)} bytes")


if __name__ == "__main__":
    main()
