#!/usr/bin/python3
# Writes known_field_contours.txt: two map sections of whole numbers (25 columns across, 19 rows
# down) and the lines an independent contouring (contourpy, Debian python3-contourpy, algorithm
# mpl2014) draws through them at the levels 250.5, 500.5 and 750.5 (no value equals a level).
# Run: /usr/bin/python3 make_known_field_fixture.py > known_field_contours.txt
# Format: "section S NCOL NROW", then NROW lines of NCOL whole numbers (row 1 first); then per
# level "level L NLINES" and per line "line NPOINTS" with NPOINTS lines "x y" in grid units
# (column and row from 1).
import numpy as np
import contourpy

ncol, nrow = 25, 19
c, r = np.meshgrid(np.arange(1, ncol + 1, dtype=float), np.arange(1, nrow + 1, dtype=float))
sections = [
    900 * np.exp(-((c - 8.3) ** 2 + (r - 7.6) ** 2) / 14.0)
    + 650 * np.exp(-((c - 18.7) ** 2 + (r - 12.2) ** 2) / 9.0)
    + 60 * np.sin(c / 2.7) * np.cos(r / 3.1) + 100,
    820 * np.exp(-((c - 13.4) ** 2) / 30.0 - ((r - 9.8) ** 2) / 6.0)
    + 300 * np.exp(-((c - 4.6) ** 2 + (r - 15.3) ** 2) / 5.0) + 40 * np.cos(c / 2.1 + r / 4.3),
]
for s, z in enumerate(sections, start=1):
    z = np.round(z)
    print(f"section {s} {ncol} {nrow}")
    for row in z:
        print(" ".join(f"{int(v)}" for v in row))
    gen = contourpy.contour_generator(np.arange(1, ncol + 1, dtype=float), np.arange(1, nrow + 1, dtype=float),
                                      z, name="mpl2014", line_type=contourpy.LineType.SeparateCode)
    for level in (250.5, 500.5, 750.5):
        lines = gen.lines(level)[0]
        print(f"level {level:g} {len(lines)}")
        for line in lines:
            print(f"line {len(line)}")
            for x, y in line:
                print(f"{x:.7f} {y:.7f}")
