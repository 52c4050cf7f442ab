# Independent statistics of a rotation-function map file (kova's layout), for zu's rotation_map
# tests (numpy): /usr/bin/python3 zu/tests/data/rotation_map_statistics.py zu/tests/data/kova_cross_p212121.map
# kova_cross_p212121.map is kova's own map file of kova/tests/programs/cross_rotation_synthetic.com
# (the model box against the P212121 crystal), copied from that test's expected output.
import sys
import numpy as np

lines = open(sys.argv[1]).read().split("\n")
counts = [int(lines[i][37:43]) for i in range(5, 8)]
stop = next(i for i, l in enumerate(lines) if l[1:5] == "Stop")
header = lines[stop + 3]
section, across, down = int(header[20]), int(header[42]), int(header[61])
n_across, n_down, n_sections = counts[across - 1], counts[down - 1], counts[section - 1]
values, i = [], stop + 5
for s in range(n_sections):
    for r in range(n_down):
        row = []
        while len(row) < n_across:
            text = lines[i][6:]
            row += [int(text[4 * c:4 * c + 4]) for c in range(len(text) // 4)]
            i += 1
        values += row
    i += 4
v = np.array(values, dtype=float)
used = v[v > -999]
background = used[used <= 600]
base = background if background.size >= 6 else used
bounds = [-500, -300, -250, -200, -150, -100, -50, -25, 0, 25, 50, 100, 150, 200, 250, 300, 350, 400, 500, 1000]
histogram = np.bincount(np.minimum(np.searchsorted(bounds, v, side="left"), 19), minlength=20)
print("total", v.size, "skipped", v.size - used.size)
print("max %.2f min %.2f average %.4f deviation %.4f" % (used.max(), used.min(), base.mean(), base.std()))
print("histogram", list(histogram))
print("points above 0.8 max", int(np.sum((v > 0.8 * used.max()) & (v <= used.max()))))
