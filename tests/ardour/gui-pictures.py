#!/usr/bin/python3
"""Reads root-window screenshots of Ardour's GUI for gui-save-preset-as.sh.

  gui-pictures.py entries <png>
      the plug-in entries of the mixer strips' processor boxes (Ardour draws them dark red):
      one "x y w h" line each, strip by strip from the left, top to bottom in a strip
  gui-pictures.py presetbox <png> <x> <y> <w> <h>
      the centre "x y" of our preset box (a grey bar about 22 high and at least 150 wide on
      the editor's dark top bar) inside the given window area
  gui-pictures.py chooser <png> <x> <y> <w> <h> [field] [folder] [list]
      the contrast of the texts of JUCE's file chooser at that place (its default 600 x 500
      layout): the file name field, the folder box, the list (when it has entries); one
      line each, and exit status 1 when one is below 4.5 : 1

Contrast as in the display tests (tests/QNModules/gui/Legibility.cpp): the ground is the
colour most pixels of the area have, the ink the pixel that stands out from it most after
the four strongest, the ratio (lighter + 0.05) / (darker + 0.05) of their relative luminance.
"""
import subprocess
import sys

import numpy as np
from scipy import ndimage


def load(png):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", png]).split())
    raw = subprocess.check_output(["convert", png, "-depth", "8", "rgb:-"])
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)


def boxes(mask, min_w, max_w, min_h, max_h):
    labels, _ = ndimage.label(mask)
    found = []
    for ys, xs in ndimage.find_objects(labels):
        w, h = xs.stop - xs.start, ys.stop - ys.start
        if min_w <= w <= max_w and min_h <= h <= max_h:
            found.append((xs.start, ys.start, w, h))
    return found


def entries(png):
    a = load(png)
    r, g, b = a[..., 0], a[..., 1], a[..., 2]
    mask = (r >= 70) & (r <= 140) & (g >= 25) & (g <= 70) & (b >= 25) & (b <= 70) & (r - g > 30)
    strips = {}
    for x, y, w, h in boxes(mask, 60, 140, 10, 30):
        strips.setdefault(x // 20, []).append((x, y, w, h))
    for key in sorted(strips):
        for x, y, w, h in sorted(strips[key], key=lambda e: e[1]):
            print(x, y, w, h)


def presetbox(png, x, y, w, h):
    a = load(png)[y:y + h, x:x + w]
    r, g, b = a[..., 0], a[..., 1], a[..., 2]
    grey = (abs(r - g) <= 2) & (abs(g - b) <= 2) & (r >= 50) & (r <= 80)
    found = sorted(boxes(grey, 150, 400, 18, 26), key=lambda e: e[1])
    if not found:
        sys.exit("no preset box found")
    bx, by, bw, bh = found[0]
    print(x + bx + bw // 2, y + by + bh // 2)


def luminance(c):
    c = np.asarray(c, float) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return 0.2126 * c[..., 0] + 0.7152 * c[..., 1] + 0.0722 * c[..., 2]


def contrast(area):
    pixels = area.reshape(-1, 3)
    colours, counts = np.unique(pixels, axis=0, return_counts=True)
    ground = colours[np.argmax(counts)]
    lg, lp = luminance(ground), luminance(pixels)
    ratios = (np.maximum(lg, lp) + 0.05) / (np.minimum(lg, lp) + 0.05)
    order = np.argsort(ratios)[::-1]
    ink = order[min(4, len(order) - 1)]
    return ratios[ink], pixels[ink], ground


def chooser(png, x, y, w, h, *parts):
    a = load(png)[y:y + h, x:x + w]
    # JUCE's layout of a 600 x 500 chooser (as in the display tests' pictures): the name
    # column of the list, the text of the file name field, the folder box's text.
    areas = {
        "field": ("file name field", (45, 429, 530, 16)),
        "folder": ("folder box", (26, 52, 470, 18)),
        "list": ("list entries", (54, 84, 300, 330)),
    }
    failed = False
    for part in parts or areas:
        what, (ax, ay, aw, ah) = areas[part]
        ratio, ink, ground = contrast(a[ay:ay + ah, ax:ax + aw])
        ok = ratio >= 4.5
        failed |= not ok
        print("%-16s contrast %5.2f : 1 (ink #%02X%02X%02X on #%02X%02X%02X) %s"
              % (what, ratio, *ink, *ground, "ok" if ok else "ILLEGIBLE"))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    command, png, *rest = sys.argv[1:]
    numbers = [int(n) for n in rest if n.isdigit()]
    words = [n for n in rest if not n.isdigit()]
    {"entries": entries, "presetbox": presetbox, "chooser": chooser}[command](png, *numbers, *words)
