#!/usr/bin/python3
# Writes contour_fixture.txt: small fields and the lines an independent contouring (contourpy,
# Debian python3-contourpy, algorithm mpl2014, which also splits saddles by the cell mean) draws
# through them.  Run: python3 make_contour_fixture.py > contour_fixture.txt
# Format: "field NAME NCOL NROW", then NROW lines of NCOL values (row 1 first); then per level
# "level L NLINES" and per line "line NPOINTS CLOSED" with NPOINTS lines "x y" in grid units
# (column and row from 1). Run with the system python (/usr/bin/python3), where the Debian packages live.
import numpy as np
import contourpy

def fields():
    c, r = np.meshgrid(np.arange(1, 10), np.arange(1, 9))
    peaks = 3 * np.exp(-((c - 3) ** 2 + (r - 3) ** 2) / 3.0) + 2 * np.exp(-((c - 7) ** 2 + (r - 6) ** 2) / 2.0)
    yield "peaks", peaks, [0.5, 1.0, 1.9, 2.5]
    c, r = np.meshgrid(np.arange(1, 7), np.arange(1, 6))
    yield "ramp", 0.5 * c + 0.25 * r, [1.3, 2.05, 3.0]
    single = np.zeros((5, 5)); single[2, 2] = 2.0
    yield "single_high_point", single, [1.0]
    saddle = np.array([[0, 0, 0, 0], [0, 2, 0.2, 0], [0, 0.2, 2, 0], [0, 0, 0, 0]], dtype=float)
    yield "saddle_split", saddle, [1.5]
    yield "saddle_joined", saddle, [0.5]
    # A line entering at the bottom border and leaving at the right one.
    c, r = np.meshgrid(np.arange(1, 7), np.arange(1, 6))
    yield "border_line", (c - 1.0) * 1.0 - (r - 1.0) * 0.7, [2.6]
    # A low point inside a high region beside a saddle: a closed line around the low point.
    beside = np.array([[3, 3, 3, 3, 3, 3],
                       [3, 0, 3, 0.1, 3, 3],
                       [3, 3, 0.2, 3, 3, 3],
                       [3, 3, 3, 3, 0, 3],
                       [3, 3, 3, 3, 3, 3]], dtype=float)
    yield "low_beside_saddle", beside, [1.0, 2.0]
    rng = np.random.default_rng(18)
    for k in range(40):
        z = np.round(rng.uniform(0.0, 10.0, size=(7, 8)), 2)
        yield f"random_{k}", z, [float(v) for v in np.round(rng.uniform(2.0, 8.0, size=3), 3)]

for name, z, levels in fields():
    nrow, ncol = z.shape
    print(f"field {name} {ncol} {nrow}")
    for row in z:
        print(" ".join(f"{v:.6f}" for v in row))
    gen = contourpy.contour_generator(np.arange(1, ncol + 1, dtype=float), np.arange(1, nrow + 1, dtype=float),
                                      z, name="mpl2014", line_type=contourpy.LineType.SeparateCode)
    for level in levels:
        lines = gen.lines(level)[0]
        print(f"level {level} {len(lines)}")
        for line in lines:
            closed = int(len(line) > 2 and np.allclose(line[0], line[-1]))
            print(f"line {len(line)} {closed}")
            for x, y in line:
                print(f"{x:.7f} {y:.7f}")
