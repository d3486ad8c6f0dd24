#!/usr/bin/env python3
"""Draws the suggestion cards' pictures of the AI mixes screen into
velmo/aihub/assets/ai-mix-<name>.png: one abstract picture per suggestion,
drawn and written like the radio decades' pictures."""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("radio_artwork", os.path.join(HERE, "make-ai-radio-artwork.py"))
radio = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(radio)
mix, smooth = radio.mix, radio.smooth


def acoustic(x, y):
    # Warm wood grain behind a sound hole.
    grain = 0.5 + 0.5 * math.sin((y * 40 + math.sin(x * 9) * 2.5))
    wood = mix((0.45, 0.25, 0.12), (0.78, 0.52, 0.28), grain * 0.6 + x * 0.3)
    d = math.hypot((x - 0.72) * 2.6, y - 0.45)
    if d < 0.3:
        return mix((0.08, 0.05, 0.03), (0.2, 0.12, 0.06), d / 0.3)
    if d < 0.36:
        return (0.93, 0.84, 0.62) if int(d * 120) % 2 == 0 else (0.3, 0.18, 0.08)
    return wood


def live(x, y):
    # Stage lights fanning down onto a crowd.
    colour = mix((0.05, 0.02, 0.12), (0.18, 0.04, 0.2), y)
    for sx, c in ((0.35, (1.0, 0.35, 0.55)), (0.6, (0.4, 0.55, 1.0)), (0.85, (1.0, 0.8, 0.35))):
        spread = abs((x - sx) * 2.6) / max(y + 0.05, 0.05)
        colour = mix(colour, c, smooth(0.5, 0.0, spread) * 0.75 * (1 - y * 0.4))
    crowd = 0.82 + 0.05 * math.sin(x * 70) + 0.03 * math.sin(x * 23 + 1)
    return (0.02, 0.01, 0.04) if y > crowd else colour


def below_singles(x, y):
    # Stacked records seen from the edge, in deep greens.
    band = int(y * 14)
    shade = ((band * 5) % 7) / 7.0
    colour = mix((0.06, 0.22, 0.2), (0.3, 0.62, 0.5), shade)
    edge = (y * 14) % 1
    if edge < 0.12:
        colour = mix(colour, (0.02, 0.05, 0.05), 0.7)
    return mix(colour, (0.9, 0.95, 0.8), smooth(0.3, 0.0, abs(x - 0.75 - (y - 0.5) * 0.1)) * 0.25)


def discovery(x, y):
    # A night sky with joined stars.
    colour = mix((0.03, 0.04, 0.16), (0.26, 0.12, 0.42), x * 0.6 + y * 0.4)
    stars = ((0.52, 0.3), (0.64, 0.18), (0.75, 0.42), (0.9, 0.28), (0.82, 0.7), (0.6, 0.62))
    for (ax, ay), (bx, by) in zip(stars, stars[1:]):
        px, py, qx, qy = ax * 2.6, ay, bx * 2.6, by
        t = max(0.0, min(1.0, ((x * 2.6 - px) * (qx - px) + (y - py) * (qy - py)) / ((qx - px) ** 2 + (qy - py) ** 2)))
        if math.hypot(x * 2.6 - (px + t * (qx - px)), y - (py + t * (qy - py))) < 0.006:
            colour = mix(colour, (0.75, 0.8, 1.0), 0.6)
    for sx, sy in stars:
        colour = mix(colour, (1.0, 0.95, 0.8), smooth(0.03, 0.0, math.hypot((x - sx) * 2.6, y - sy)))
    return colour


def slow_burn(x, y):
    # Embers rising into a dark red glow.
    glow = smooth(1.3, 0.0, math.hypot((x - 0.7) * 2.6, (y - 1.1) * 1.4))
    colour = mix((0.12, 0.03, 0.03), (0.95, 0.38, 0.1), glow)
    colour = mix(colour, (1.0, 0.8, 0.4), smooth(0.45, 0.0, math.hypot((x - 0.7) * 2.6, y - 1.0)) * 0.6)
    for i in range(14):
        ex, ey = 0.45 + (i * 0.137) % 0.5, (i * 0.29) % 0.8
        colour = mix(colour, (1.0, 0.7, 0.3), smooth(0.02, 0.0, math.hypot((x - ex) * 2.6, y - ey)))
    return colour


def high_voltage(x, y):
    # A zigzag bolt across electric blue.
    colour = mix((0.02, 0.08, 0.28), (0.1, 0.45, 0.95), smooth(1.2, 0.0, math.hypot((x - 0.75) * 2.6, y - 0.5)))
    phase = (y * 3.0) % 1.0
    zig = phase * 2 if phase < 0.5 else 2 - phase * 2
    path = 0.68 + 0.08 * zig + (0.5 - y) * 0.08
    d = abs(x - path) * 2.6
    colour = mix(colour, (0.6, 0.85, 1.0), smooth(0.15, 0.0, d) * 0.6)
    return mix(colour, (1.0, 1.0, 0.9), smooth(0.025, 0.0, d))


PICTURES = {"acoustic": acoustic, "live": live, "below-singles": below_singles, "discovery": discovery,
            "slow-burn": slow_burn, "high-voltage": high_voltage}

if __name__ == "__main__":
    os.makedirs(radio.OUT, exist_ok=True)
    for name, painter in PICTURES.items():
        radio.write_png(os.path.join(radio.OUT, "ai-mix-%s.png" % name), painter)
