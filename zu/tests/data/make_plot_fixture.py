#!/usr/bin/python3
# Writes plot_fixture.txt: a known field in a hexagonal cell (a = b = 40 A, gamma = 120) on a
# section grid of x (13 points, 0 to 1) by y (11 points, 0 to 1), and the lines an independent
# contouring (contourpy, Debian python3-contourpy, algorithm mpl2014) draws through it, for the
# whole section and for the region x 0.25 to 0.75 (columns 4 to 10).
# Run with the system python: /usr/bin/python3 make_plot_fixture.py > plot_fixture.txt
# Format: "field NCOL NROW", NROW lines of NCOL values (row 1, y = 0, first); then per part
# "part NAME FIRST_COLUMN LAST_COLUMN" and per level "level L NLINES", per line "line NPOINTS" with
# NPOINTS lines "column row" in grid units of the part (from 1).
import numpy as np
import contourpy

a, b, gamma = 40.0, 40.0, np.radians(120.0)
ncol, nrow = 13, 11
u = np.arange(ncol) / 12.0
v = np.arange(nrow) / 10.0
U, V = np.meshgrid(u, v)
X = a * U + b * V * np.cos(gamma)
Y = b * V * np.sin(gamma)

def bump(cu, cv, height, width):
    cx = a * cu + b * cv * np.cos(gamma)
    cy = b * cv * np.sin(gamma)
    return height * np.exp(-((X - cx) ** 2 + (Y - cy) ** 2) / (2 * width ** 2))

z = np.round(bump(0.35, 0.4, 100.0, 6.0) + bump(0.7, 0.65, 60.0, 5.0), 4)
levels = [30.0, 50.0, 70.0]
print(f"field {ncol} {nrow}")
for row in z:
    print(" ".join(f"{value:.4f}" for value in row))
for name, first, last in (("whole", 1, 13), ("region", 4, 10)):
    part = z[:, first - 1:last]
    print(f"part {name} {first} {last}")
    generator = contourpy.contour_generator(np.arange(1, part.shape[1] + 1), np.arange(1, part.shape[0] + 1), part,
                                            name="mpl2014")
    for level in levels:
        lines, _ = generator.lines(level)
        print(f"level {level} {len(lines)}")
        for line in lines:
            print(f"line {len(line)}")
            for x, y in line:
                print(f"{x:.6f} {y:.6f}")
