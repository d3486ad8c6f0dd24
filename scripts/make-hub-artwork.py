#!/usr/bin/env python3
"""Draws the Hub cards' pictures into velmo/hub/assets/hub-<card>.png: one
abstract picture per card in the card's palette colour, made from plain
arithmetic and written like the radio decades' pictures."""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("radio_artwork", os.path.join(HERE, "make-ai-radio-artwork.py"))
_artwork = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_artwork)
mix, smooth, write_png = _artwork.mix, _artwork.smooth, _artwork.write_png

ASPECT = _artwork.WIDTH / _artwork.HEIGHT
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "velmo", "hub", "assets")

BLUE = (0.45, 0.58, 0.96)
RED = (0.94, 0.38, 0.34)
GREEN = (0.26, 0.72, 0.59)
AMBER = (0.88, 0.67, 0.28)
SLATE = (0.5, 0.52, 0.58)


def shade(colour, f):
    return tuple(c * f for c in colour)


def mixes(x, y):
    # Soft ribbons of sound layered over a deep red, as tracks blended together.
    colour = mix(shade(RED, 0.25), shade(RED, 0.55), x)
    for k, (freq, phase, amp, lift) in enumerate(((2.2, 0.3, 0.16, 0.42), (3.1, 1.7, 0.12, 0.55),
                                                  (1.6, 2.9, 0.2, 0.62), (4.0, 0.9, 0.08, 0.35))):
        centre = lift + amp * math.sin(x * ASPECT * freq + phase) * (0.4 + 0.6 * x)
        d = abs(y - centre)
        glow = smooth(0.09, 0.0, d)
        tint = mix(RED, (1.0, 0.78, 0.62), k / 3.0)
        colour = mix(colour, tint, glow * (0.35 + 0.45 * x))
    return colour


def radio(x, y):
    # Waves spreading from a point on the right over a night blue.
    colour = mix(shade(BLUE, 0.22), shade(BLUE, 0.5), 1 - y)
    cx, cy = 0.78, 0.55
    d = math.hypot((x - cx) * ASPECT, y - cy)
    ring = 0.5 + 0.5 * math.cos(d * 26)
    fade = smooth(1.8, 0.1, d)
    colour = mix(colour, mix(BLUE, (0.85, 0.9, 1.0), 0.3), ring * ring * fade * 0.55)
    colour = mix(colour, (0.9, 0.94, 1.0), smooth(0.12, 0.0, d) * 0.8)
    return colour


def videos(x, y):
    # Tilted frames of light in green, like stills from a reel.
    colour = mix(shade(GREEN, 0.2), shade(GREEN, 0.45), x)
    u = x * ASPECT * math.cos(0.25) - y * math.sin(0.25)
    v = x * ASPECT * math.sin(0.25) + y * math.cos(0.25)
    cell_u, cell_v = 0.62, 0.42
    i, j = math.floor(u / cell_u), math.floor(v / cell_v)
    fu, fv = u / cell_u - i, v / cell_v - j
    inside = smooth(0.0, 0.06, min(fu, 1 - fu) * 0.7) * smooth(0.0, 0.06, min(fv, 1 - fv))
    light = ((i * 5 + j * 3) % 7) / 7.0
    frame = mix(GREEN, (0.8, 0.98, 0.9), light * 0.6)
    return mix(colour, frame, inside * (0.25 + 0.55 * smooth(0.1, 1.0, x)))


def news(x, y):
    # Columns of lines in amber, like a page of print seen from afar.
    colour = mix(shade(AMBER, 0.25), shade(AMBER, 0.5), y)
    column = (x * ASPECT) / 0.55
    ci = math.floor(column)
    fc = column - ci
    in_column = smooth(0.0, 0.08, fc) * smooth(1.0, 0.86, fc)
    line = (y * 22 + ci * 0.37) % 1.0
    stroke = smooth(0.0, 0.12, line) * smooth(0.62, 0.45, line)
    length = 0.55 + 0.45 * math.sin(ci * 3.1 + math.floor(y * 22) * 1.7)
    short = smooth(length, length - 0.05, fc)
    ink = mix(AMBER, (1.0, 0.92, 0.72), 0.35 + 0.3 * ((ci * 7) % 3) / 2)
    return mix(colour, ink, in_column * stroke * short * (0.3 + 0.5 * x))


def lytics(x, y):
    # Rising bars under an orbit of points in slate, the listening counted.
    colour = mix(shade(SLATE, 0.22), shade(SLATE, 0.5), x)
    bars = 18
    b = math.floor(x * bars)
    fb = x * bars - b
    height = 0.25 + 0.55 * (0.5 + 0.5 * math.sin(b * 0.9)) * (0.4 + 0.6 * b / bars)
    bar = smooth(0.0, 0.1, fb) * smooth(1.0, 0.72, fb) * smooth(1 - height - 0.01, 1 - height + 0.01, y)
    colour = mix(colour, mix(SLATE, BLUE, b / bars), bar * 0.55)
    cx, cy = 0.72, 0.38
    d = math.hypot((x - cx) * ASPECT, (y - cy) * 1.6)
    colour = mix(colour, (0.86, 0.88, 0.94), smooth(0.012, 0.0, abs(d - 0.5)) * 0.5)
    for k in range(7):
        a = k * 0.9 + 0.4
        px, py = cx + 0.5 * math.cos(a) / ASPECT, cy + 0.5 * math.sin(a) / 1.6
        dp = math.hypot((x - px) * ASPECT, y - py)
        colour = mix(colour, (0.95, 0.96, 1.0), smooth(0.03, 0.0, dp) * 0.85)
    return colour


PICTURES = {"mixes": mixes, "radio": radio, "videos": videos, "news": news, "lytics": lytics}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, painter in PICTURES.items():
        write_png(os.path.join(OUT, "hub-%s.png" % name), painter)
