#!/usr/bin/python3
"""Independent packing map of the p212121_1mol search model turned into its crystal orientation.

Computes, with numpy in double precision and straight from the definitions (no code shared with
zu), the class of every point of an 11 x 11 x 11 translation grid (0 to 1, step 0.1 on each axis)
for the molecule of radius 16.5 A in P 21 21 21, cell 60 70 80, and C-alpha contacts within 6.0 A
with at most 4 allowed, then writes the statistics lines and the character map as zu prints them.

    python3 packing_reference.py p212121_1mol_model.pdb > p212121_packing_reference.txt

The rotation is R of copy 1 in synthetic/p212121_1mol_truth.json (ZYZ 20, 50, 110).
"""
import sys
import numpy as np

R = np.array([[-0.52798176, -0.45061796, 0.71984631],
              [0.80783035, -0.52798176, 0.26200263],
              [0.26200263, 0.71984631, 0.64278761]])
cell = np.array([60.0, 70.0, 80.0])
radius, cutoff, most = 16.5, 6.0, 4
# P 21 21 21: x,y,z  -x+1/2,-y,z+1/2  x+1/2,-y+1/2,-z  -x,y+1/2,-z+1/2
ops = [(np.diag([1, 1, 1]), np.array([0, 0, 0])),
       (np.diag([-1, -1, 1]), np.array([0.5, 0, 0.5])),
       (np.diag([1, -1, -1]), np.array([0.5, 0.5, 0])),
       (np.diag([-1, 1, -1]), np.array([0, 0.5, 0.5]))]

xyz, names = [], []
for line in open(sys.argv[1]):
    if line[:4] in ("ATOM", "HETA") and not line[12:16].lstrip().startswith("H"):
        xyz.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
        names.append(line[12:16].strip())
frac = (np.array(xyz) @ R.T) / cell          # orthogonal cell: fractional = x / a
centre = frac.mean(axis=0)
ca = frac[[n == "CA" for n in names]]


def nearest(d):
    return d - np.round(d)                     # ties are not met on this grid


def length2(d):
    return ((d * cell) ** 2).sum(axis=-1)


classes = np.zeros((11, 11, 11), dtype=int)    # [i, j, k]
for i in range(11):
    for j in range(11):
        for k in range(11):
            t = np.array([i, j, k]) * 0.1
            p = centre + t
            if any(length2(nearest(p - (rot @ p + tr))) < (2 * radius) ** 2 for rot, tr in ops[1:]):
                classes[i, j, k] = 1
                continue
            moved = ca + t
            count = 0
            for rot, tr in ops[1:]:
                images = moved @ rot.T + tr
                d2 = length2(nearest(images[:, None, :] - moved[None, :, :]))
                count += np.triu(d2 <= cutoff ** 2).sum()   # pairs i <= j
            if count > most:
                classes[i, j, k] = 2

total = classes.size
spheres = int((classes == 1).sum())
contacts = int((classes == 2).sum())
left = total - spheres - contacts
print(f"          After the search, {spheres:7d} out of {total:7d} points, or {100 * spheres / total:6.2f}% "
      "are rejected by spherical packing considerations.")
print(f"          After the search, {contacts:7d} out of {total:7d} points, or {100 * contacts / total:6.2f}% "
      "are rejected by Ca        contact considerations.")
print(f"          This leaves {left:7d}, or {100 * left / total:6.2f}%, of the grid points that are allowed by "
      "the above packing considerations.")
marks = " *="
for k in range(11):
    print(f"  Section (in x3) = {k + 1:4d} (with x1 across and x2 down the page)")
    for j in range(11):
        print(f"{j + 1:14d}|" + "".join(marks[classes[i, j, k]] for i in range(11)) + "|")
