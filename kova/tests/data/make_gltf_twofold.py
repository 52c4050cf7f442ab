#!/usr/bin/python3
"""Makes the crystal of the GLTF science test (run once; the files are committed).

    /usr/bin/python3 kova/tests/data/make_gltf_twofold.py kova/tests/data

Needs python3-gemmi and numpy. A P1 crystal, cell 90 100 110 90 90 90, holding two copies of the
P212121 case's search model (p212121_1mol_model.pdb, centred at the plain mean of its atoms, as kova
centres it) related by a proper two-fold L along a = (0.75, 0.4330127, 0.5) through the cell centre c:
copy 1 at R x + t + c, copy 2 at L (R x + t) + c, with R = ZYZ (20, 50, 110) and t = (-15, 12, 3) A.
Writes, 10-4 Angstrom, one of each Friedel pair (h > 0, or h = 0 and k > 0, or h = k = 0 and l > 0):
- gltf_p1_twofold.hkl: h, k, l, |F|, sigma 1 in "(3I4, 2F8.2)";
- gltf_p1_twofold_truth.pdb: the CA atoms of both copies about the axis through the origin,
  R x + t (chain A) and L (R x + t) (chain B), which a GLTF run should reproduce up to one overall
  translation along the axis.
Structure factors F = sum f(s) exp(-B s^2) exp(+2 pi i h.x), s = 1/(2d), with the form factors
f(s) = sum_j a_j exp(-b_j s^2) + c of kova's atom types (C, N, O, S).
"""
import math
import sys

import gemmi
import numpy as np

FORM_FACTORS = {
    'C': (2.261, 22.69, 1.562, 0.657, 1.051, 9.756, 0.839, 55.59, 0.287),
    'N': (12.21, 0.006, 3.132, 9.893, 2.012, 29.0, 1.166, 0.583, -11.53),
    'O': (3.048, 13.28, 2.287, 5.701, 1.546, 0.324, 0.867, 32.91, 0.251),
    'S': (6.905, 1.468, 5.203, 22.22, 1.438, 0.254, 1.586, 56.17, 0.867),
}
DMAX, DMIN = 10.0, 4.0
CELL = (90.0, 100.0, 110.0)
AXIS = np.array([0.75, 0.4330127, 0.5])
SHIFT = np.array([-15.0, 12.0, 3.0])


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def main(target):
    st = gemmi.read_structure(target + '/p212121_1mol_model.pdb')
    atoms = [a for r in st[0][0] for a in r]
    xyz = np.array([[a.pos.x, a.pos.y, a.pos.z] for a in atoms])
    xyz -= xyz.mean(axis=0)
    b = np.array([a.b_iso for a in atoms])
    elements = [a.element.name.upper() for a in atoms]
    r = rz(20) @ ry(50) @ rz(110)
    axis = AXIS / np.linalg.norm(AXIS)
    twofold = 2 * np.outer(axis, axis) - np.eye(3)
    copy1 = xyz @ r.T + SHIFT
    copy2 = copy1 @ twofold.T
    centre = np.array(CELL) / 2
    frac = np.vstack([copy1 + centre, copy2 + centre]) / np.array(CELL)
    cell = gemmi.UnitCell(*CELL, 90, 90, 90)
    hkl = []
    for h in range(0, 23):
        for k in range(-25, 26):
            for l in range(-28, 29):
                if not (h > 0 or (h == 0 and k > 0) or (h == 0 and k == 0 and l > 0)):
                    continue
                if DMIN <= cell.calculate_d([h, k, l]) <= DMAX:
                    hkl.append((h, k, l))
    hkl_array = np.array(hkl, dtype=float)
    s2 = (hkl_array / np.array(CELL)) ** 2 @ np.ones(3) / 4.0
    bb = np.concatenate([b, b])
    els = elements + elements
    f = np.zeros(len(hkl), dtype=complex)
    for element in sorted(set(els)):
        a1, b1, a2, b2, a3, b3, a4, b4, c = FORM_FACTORS[element]
        ff = a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2) + a4 * np.exp(-b4 * s2) + c
        mask = np.array([e == element for e in els])
        for start in range(0, len(hkl), 2000):
            h = hkl_array[start:start + 2000]
            phase = np.exp(2j * np.pi * (h @ frac[mask].T))
            debye = np.exp(-np.outer(s2[start:start + 2000], bb[mask]))
            f[start:start + 2000] += ff[start:start + 2000] * (phase * debye).sum(axis=1)
    with open(target + '/gltf_p1_twofold.hkl', 'w') as out:
        for (h, k, l), v in zip(hkl, np.abs(f)):
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, v, 1.0))
    with open(target + '/gltf_p1_twofold_truth.pdb', 'w') as out:
        serial = 0
        for chain, copy in (('A', copy1), ('B', copy2)):
            for atom, p in zip(atoms, copy):
                if atom.name != 'CA':
                    continue
                serial += 1
                out.write('ATOM  %5d  CA  %-3s %s%4d    %8.3f%8.3f%8.3f  1.00%6.2f\n'
                          % (serial, 'ALA', chain, serial if chain == 'A' else serial - 137, p[0], p[1], p[2], 30.0))
        out.write('END\n')
    print(len(hkl), 'reflections')


if __name__ == '__main__':
    main(sys.argv[1])
