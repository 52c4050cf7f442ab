#!/usr/bin/python3
# Writes the fixtures of map_plot_answers_test.cpp: one section (x across, y down) of the F1F1 map
# that zu's grid search stores with MAPF, the level 60 % of the way from the map's mean to its
# highest value (the solution's peak, at the true position in both cases), and the lines an
# independent contouring (contourpy, Debian python3-contourpy, algorithm mpl2014) draws through the
# section at that level. The map file holds values times ten as integers; they are read back
# divided by ten. Both searches: the model turned by the truth's R, SIZE -1, SLIM 0 to 0.5 step
# 0.01 on each axis, FUNC F1F1 and FOFC, MAPF search.map (the test
# runs the same searches and checks that the section it stores is this field):
#   synthetic p212121_1mol.hkl, RESO 10 4, COOR RO 20 50 110, section 33 (z = 0.32):
#     /usr/bin/python3 make_search_plot_fixture.py search.map 33 > search_plot_fixture.txt
#   real 1cbs_fobs.hkl with 1cbs_real_model.pdb, RESO 8 4, COOR RO 74.9147 77.4789 183.677,
#   section 37 (z = 0.36, the truth's z 0.3557 within half a step):
#     /usr/bin/python3 make_search_plot_fixture.py search.map 37 > 1cbs_search_plot_fixture.txt
# Format: "level L", "field NCOL NROW", NROW lines of NCOL values (row 1, y = 0, first); per line of
# the contouring "line NPOINTS" with NPOINTS lines "column row" in grid units (from 1).
import sys
import numpy as np
import contourpy

sections = []
with open(sys.argv[1]) as map_file:
    lines = map_file.read().split("\n")
ncol = nrow = nsec = None
for text in lines[:8]:
    words = text.split()
    if words and words[0] == "x1":
        ncol = int(words[4])
    if words and words[0] == "x2":
        nrow = int(words[4])
    if words and words[0] == "x3":
        nsec = int(words[4])
at = 0
while len(sections) < nsec:
    while "Section (in x3)" not in lines[at]:
        at += 1
    at += 2
    rows = []
    while len(rows) < nrow:
        text = lines[at]
        at += 1
        if not text.strip():
            continue
        # "%6d" row number, then "%4d" values, 31 to a line, continued after six blanks
        row = []
        while True:
            body = text[6:]
            row += [int(body[4 * k:4 * k + 4]) / 10.0 for k in range(len(body) // 4)]
            if len(row) >= ncol:
                break
            text = lines[at]
            at += 1
        rows.append(row)
    sections.append(rows)
values = np.array(sections)  # section, row (y), column (x)
mean = values.mean()
peak = values.max()
level = round(mean + 0.6 * (peak - mean), 1)
section = values[int(sys.argv[2]) - 1]
print(f"level {level}")
print(f"field {ncol} {nrow}")
for row in section:
    print(" ".join(f"{value:.1f}" for value in row))
generator = contourpy.contour_generator(np.arange(1, ncol + 1), np.arange(1, nrow + 1), section, name="mpl2014")
contour_lines, _ = generator.lines(level)
for line in contour_lines:
    print(f"line {len(line)}")
    for x, y in line:
        print(f"{x:.6f} {y:.6f}")
