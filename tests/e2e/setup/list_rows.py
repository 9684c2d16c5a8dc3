#!/usr/bin/env python3
"""The rows a list box shows in a screenshot, found from its pixels.

Usage: convert SHOT -crop WxH+X+Y rgb:- | list_rows.py X Y W H

X, Y, W, H: a rectangle inside the list's frame, on the screen, whose
pixels come on stdin as plain RGB bytes, row by row. Prints one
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


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b))


def main():
    x0, y0, w, h = (int(v) for v in sys.argv[1:5])
    data = sys.stdin.buffer.read()
    if len(data) != 3 * w * h:
        print(f"{len(data)} bytes of pixels, not {3 * w * h}", file=sys.stderr)
        sys.exit(1)

    def pixel(x, y):
        i = 3 * ((y - y0) * w + (x - x0))
        return tuple(data[i:i + 3])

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
