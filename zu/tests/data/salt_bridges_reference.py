#!/usr/bin/python3
"""Independent salt-bridge listing of the 1CBS protein in its crystal (P 21 21 21, cell 45.65 47.56
77.61), cut-off 4.5 A: every pair of charged side-chain atoms (ASP CG, GLU CD, LYS NZ, ARG CZ) of
the molecule with a later atom of the molecule or any symmetry image, at the nearest lattice image,
each with the polar side-chain atoms within the cut-off of either end. numpy, double precision;
printed in the layout of zu's listing.

    python3 salt_bridges_reference.py 1cbs_protein.pdb > 1cbs_salt_bridges_reference.txt
"""
import sys
import numpy as np

cell = np.array([45.65, 47.56, 77.61])
cutoff = 4.5
charged = {("ASP", "CG"), ("GLU", "CD"), ("LYS", "NZ"), ("ARG", "CZ")}
polar = charged | {("SER", "OG"), ("THR", "OG1"), ("ASN", "CG"), ("GLN", "CD"), ("TYR", "OH"),
                   ("HIS", "ND1"), ("HIS", "NE2")}
ops = [(np.diag([-1, -1, 1]), np.array([0.5, 0, 0.5])),
       (np.diag([1, -1, -1]), np.array([0.5, 0.5, 0])),
       (np.diag([-1, 1, -1]), np.array([0, 0.5, 0.5]))]
atoms = []
for line in open(sys.argv[1]):
    key = (line[17:20], line[12:16].strip())
    if line.startswith("ATOM") and key in polar:
        xyz = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])]) / cell
        atoms.append((xyz, line[17:20] + " " + line[22:26].strip().ljust(4), key in charged))
n = len(atoms)
places = [(x, label, c, " ") for x, label, c in atoms]
for x, label, c in atoms:
    places += [(rot @ x + tr, label, c, "*") for rot, tr in ops]


def distance(p, q):
    d = places[p][0] - places[q][0]
    return np.sqrt((((d - np.round(d)) * cell) ** 2).sum())


print(f"          Number of atoms from polar side chains   {n:6d}")
print(f"          Number of atoms after symmetry expansion {len(places):6d}")
bridge = 0
for j in range(n):
    if not places[j][2]:
        continue
    for l in range(j + 1, len(places)):
        if not places[l][2] or distance(j, l) > cutoff:
            continue
        bridge += 1
        print(f"\n{bridge:15d}  {places[j][1]} | {places[l][1]}{distance(j, l):8.2f}{places[l][3]}")
        for m in range(len(places)):
            if m not in (j, l) and min(distance(j, m), distance(l, m)) <= cutoff:
                print(f"{'':28}{places[m][1]}{distance(j, m):8.2f}{distance(l, m):8.2f}{places[m][3]}")
