#!/usr/bin/env python3
"""Draws the decade cards' pictures of the AI radio screen into
velmo/aihub/assets/ai-radio-<decade>.png: one abstract picture per era,
made from plain arithmetic so that the script needs nothing but Python."""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 960, 360
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "velmo", "aihub", "assets")


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def sixties(x, y):
    # A sunburst of warm rays from the lower left.
    cx, cy = 0.18, 1.05
    angle = math.atan2(y - cy, (x - cx) * 2.6)
    ray = 0.5 + 0.5 * math.cos(angle * 18)
    base = mix((0.98, 0.45, 0.25), (1.0, 0.78, 0.52), ray)
    dist = math.hypot((x - cx) * 2.6, y - cy)
    sun = smooth(0.42, 0.36, dist)
    colour = mix(base, (1.0, 0.93, 0.74), sun)
    return mix(colour, (0.55, 0.16, 0.12), smooth(0.6, 2.2, dist) * 0.7)


def seventies(x, y):
    # Rainbow bands arching over a brown ground.
    bands = [(0.42, 0.22, 0.12), (0.85, 0.36, 0.15), (0.97, 0.58, 0.2), (1.0, 0.79, 0.47), (0.98, 0.9, 0.7)]
    dist = math.hypot((x - 0.72) * 2.6, (y - 1.1) * 1.0)
    index = int(dist / 0.16)
    if index < len(bands):
        colour = bands[len(bands) - 1 - index]
    else:
        colour = mix((0.36, 0.2, 0.12), (0.2, 0.1, 0.07), y)
    return colour


def eighties(x, y):
    # A striped sun over a neon grid.
    horizon = 0.58
    if y < horizon:
        sky = mix((0.12, 0.04, 0.24), (0.62, 0.12, 0.5), y / horizon)
        dist = math.hypot((x - 0.66) * 2.6, (y - horizon) * 1.0)
        if dist < 0.42 and not (y > 0.36 and int((y - 0.36) * 60) % 3 == 0):
            return mix((1.0, 0.85, 0.3), (1.0, 0.3, 0.6), (y - (horizon - 0.42)) / 0.42)
        return sky
    depth = (y - horizon) / (1 - horizon)
    ground = mix((0.16, 0.03, 0.22), (0.06, 0.01, 0.1), depth)
    z = 1.0 / max(depth, 0.02)
    gx = (x - 0.66) * 2.6 * z
    line = abs(gx * 1.2 - round(gx * 1.2)) < 0.04 * z or abs(z * 2 - round(z * 2)) < 0.06 * z
    return mix(ground, (1.0, 0.48, 0.85), 0.9) if line else ground


def nineties(x, y):
    # Bold shapes on a blue and violet diagonal.
    base = mix((0.2, 0.24, 0.7), (0.49, 0.53, 1.0), (x * 2.6 + y) / 3.6)
    if math.hypot((x - 0.8) * 2.6, y - 0.35) < 0.32:
        return (1.0, 0.84, 0.3)
    if abs(math.sin(x * 40 + y * 9)) < 0.25 and 0.05 < y < 0.35 and x < 0.55:
        return (0.33, 0.9, 0.85)
    if y > 0.62 and (x * 2.6 - 1.2) > (1 - y) * 1.4 and (x * 2.6 - 1.2) < (1 - y) * 1.4 + 0.5:
        return (0.98, 0.38, 0.55)
    return base


def noughties(x, y):
    # Glossy aqua with floating bubbles.
    colour = mix((0.05, 0.4, 0.45), (0.33, 0.88, 0.76), 1 - y)
    colour = mix(colour, (0.85, 1.0, 0.97), smooth(0.5, 0.0, y) * 0.35)
    for bx, by, r in ((0.74, 0.4, 0.22), (0.9, 0.72, 0.12), (0.56, 0.78, 0.09), (0.3, 0.25, 0.07)):
        d = math.hypot((x - bx) * 2.6, y - by)
        if d < r:
            colour = mix(colour, (0.9, 1.0, 0.98), 0.25 + 0.5 * smooth(r * 0.7, r, d))
    return colour


def tens(x, y):
    # Flat facets in cool blues.
    cell = 0.18
    u, v = x * 2.6 / cell, y / cell
    i, j = math.floor(u), math.floor(v)
    upper = (u - i) + (v - j) < 1
    shade = ((i * 7 + j * 13 + (1 if upper else 0) * 5) % 9) / 9.0
    return mix((0.3, 0.45, 0.72), (0.72, 0.82, 0.96), shade * 0.7 + (1 - y) * 0.3)


def twenties(x, y):
    # Soft green blobs, as a mesh gradient.
    colour = (0.1, 0.28, 0.16)
    for bx, by, r, c in ((0.7, 0.3, 0.7, (0.56, 0.82, 0.42)), (0.25, 0.9, 0.6, (0.2, 0.6, 0.5)),
                         (0.95, 0.95, 0.5, (0.85, 0.95, 0.55))):
        d = math.hypot((x - bx) * 2.6, y - by)
        colour = mix(colour, c, smooth(r, 0.0, d) * 0.9)
    return colour


def write_png(path, painter):
    rows = bytearray()
    for py in range(HEIGHT):
        rows.append(0)
        y = py / (HEIGHT - 1)
        for px in range(WIDTH):
            r, g, b = painter(px / (WIDTH - 1), y)
            rows.extend((int(max(0, min(1, r)) * 255), int(max(0, min(1, g)) * 255), int(max(0, min(1, b)) * 255)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                   + chunk(b"IEND", b""))


PICTURES = {"60s": sixties, "70s": seventies, "80s": eighties, "90s": nineties, "00s": noughties, "10s": tens,
            "20s": twenties}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for decade, painter in PICTURES.items():
        write_png(os.path.join(OUT, "ai-radio-%s.png" % decade), painter)
