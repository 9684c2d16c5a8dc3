#!/usr/bin/env python3
"""The rows a list box shows in a screenshot, found from its pixels.

Usage: list_rows.py SHOT.ppm X Y W H

X, Y, W, H: a rectangle inside the list's frame, on the screen. Prints one
line per row with text, top to bottom: "TOP BOTTOM selected" or "TOP BOTTOM
plain" (the rows of its text, on the screen). A row's text is a band of
lines that differ from the row's own background, which is read near the
list's right edge, where no name reaches: white, or the highlight colour
under a selected row. Nothing here depends on the font, its size or the
height of a row; bands of one or two lines (a focus frame's edge) are no
text. Exits 1, saying why, when the rows are not evenly spaced from the top
of the list, as rows of one list always are.
"""
import sys

HIGHLIGHT = (48, 140, 198)


def load_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width = int(fields[1])
    pixels = data[pos + 1:]
    return lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b))


def main():
    pixel = load_ppm(sys.argv[1])
    x0, y0, w, h = (int(v) for v in sys.argv[2:6])
    probe = x0 + w - 4
    bands, start = [], None
    for y in range(y0, y0 + h + 1):
        inked = False
        if y < y0 + h:
            background = pixel(probe, y)
            inked = any(distance(pixel(x, y), background) > 3 * 60 ** 2 for x in range(x0, probe - 8))
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            if y - start >= 3:
                bands.append((start, y - 1))
            start = None
    centres = [(top + bottom) / 2 for top, bottom in bands]
    if len(bands) >= 2:
        pitch = (centres[-1] - centres[0]) / (len(bands) - 1)
        for i, c in enumerate(centres):
            if abs(c - (centres[0] + i * pitch)) > 3:
                print(f"rows not evenly spaced: {bands}", file=sys.stderr)
                sys.exit(1)
    if bands and bands[0][0] - y0 > (pitch if len(bands) >= 2 else 10):
        print(f"the first row with text is not the list's first: {bands}", file=sys.stderr)
        sys.exit(1)
    for (top, bottom), c in zip(bands, centres):
        selected = distance(pixel(probe, round(c)), HIGHLIGHT) <= 300
        print(top, bottom, "selected" if selected else "plain")


main()
