#!/usr/bin/python3
"""Independent contact count of the 1CBS protein and its image under x+1/2, -y+1/2, -z, both placed
in a P1 cell 45.65 47.56 77.61: C-alpha pairs within 6.0 A, each pair of atoms once, at its nearest
lattice image (two copies), or with a lattice translate (one copy). numpy, double precision.

    python3 contacts_reference.py 1cbs_protein.pdb > 1cbs_contacts_reference.txt
"""
import itertools
import sys
import numpy as np

cell = np.array([45.65, 47.56, 77.61])
cutoff = 6.0
ca = []
for line in open(sys.argv[1]):
    if line.startswith("ATOM") and line[12:16] == " CA ":
        ca.append(([float(line[30:38]), float(line[38:46]), float(line[46:54])],
                   line[17:20] + " " + line[22:26].strip()))
a = np.array([c[0] for c in ca]) / cell
labels = [c[1] for c in ca]
b = a * np.array([1, -1, -1]) + np.array([0.5, 0.5, 0.0])


def length2(d):
    return ((d * cell) ** 2).sum(axis=-1)


pairs = []
for copy, x in (("A", a), ("B", b)):
    for u in itertools.product((-1, 0, 1), repeat=3):
        if u == (0, 0, 0):
            continue
        d2 = length2(x[:, None, :] + np.array(u) - x[None, :, :])
        for s, p in zip(*np.nonzero(np.triu(d2 <= cutoff ** 2, 1))):
            pairs.append((np.sqrt(d2[s, p]), f"{copy}{copy} {labels[s]} - {labels[p]} lattice {u}"))
d = a[:, None, :] - b[None, :, :]
d2 = length2(d - np.round(d))
for s, p in zip(*np.nonzero(d2 <= cutoff ** 2)):
    pairs.append((np.sqrt(d2[s, p]), f"AB {labels[s]} - {labels[p]} nearest image"))
print(f"pairs {len(pairs)}")
for distance, what in sorted(pairs):
    print(f"{distance:6.2f} {what}")
