#!/usr/bin/python3
"""Makes the hexagonal crystal of the P1PC and GLTF runs on a P61 crystal (run once; committed).

    /usr/bin/python3 kova/tests/data/make_p61_two_copies.py kova/tests/data

Needs python3-gemmi and numpy. A P61 crystal, cell 63.4 63.4 83.8 90 90 120, holding in each
asymmetric unit two copies of the P212121 case's search model (p212121_1mol_model.pdb, centred at
the plain mean of its atoms, as kova centres it) related by a proper two-fold L along
a = (0.75, 0.4330127, 0.5) through the point c = (20, 10, 30) A: copy 1 at R x + t + c, copy 2 at
L (R x + t) + c, with R = ZYZ (20, 50, 110) and t = (-15, 12, 3) A. The crystal symmetry comes from
gemmi's P 61 operators, the orthogonal frame is gemmi's (a along X, c* along Z).
Writes gltf_p61_two_copies.hkl: the reflections of gemmi's reciprocal asymmetric unit of P 61 from
10 to 4 A (systematic absences and F(000) left out), h, k, l, |F|, sigma 1 in "(3I4, 2F8.2)".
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
CELL = gemmi.UnitCell(63.4, 63.4, 83.8, 90, 90, 120)
GROUP = gemmi.SpaceGroup('P 61')
AXIS = np.array([0.75, 0.4330127, 0.5])
SHIFT = np.array([-15.0, 12.0, 3.0])
CENTRE = np.array([20.0, 10.0, 30.0])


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
    frac_matrix = np.array(CELL.frac.mat.tolist())
    frac = np.vstack([copy1 + CENTRE, copy2 + CENTRE]) @ frac_matrix.T
    # Every symmetry image of the asymmetric unit.
    images = []
    for op in GROUP.operations():
        rot = np.array(op.rot, dtype=float) / op.DEN
        tran = np.array(op.tran, dtype=float) / op.DEN
        images.append(frac @ rot.T + tran)
    frac_all = np.vstack(images)
    bb = np.tile(np.concatenate([b, b]), len(images))
    els = (elements + elements) * len(images)
    asu = gemmi.ReciprocalAsu(GROUP)
    ops = GROUP.operations()
    hkl = []
    for h in range(-17, 18):
        for k in range(-17, 18):
            for l in range(-22, 23):
                if (h, k, l) == (0, 0, 0) or not asu.is_in([h, k, l]) or ops.is_systematically_absent([h, k, l]):
                    continue
                if DMIN <= CELL.calculate_d([h, k, l]) <= DMAX:
                    hkl.append((h, k, l))
    hkl_array = np.array(hkl, dtype=float)
    s2 = np.array([1.0 / CELL.calculate_d(list(x)) ** 2 for x in hkl]) / 4.0
    f = np.zeros(len(hkl), dtype=complex)
    for element in sorted(set(els)):
        a1, b1, a2, b2, a3, b3, a4, b4, c = FORM_FACTORS[element]
        ff = a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2) + a4 * np.exp(-b4 * s2) + c
        mask = np.array([e == element for e in els])
        for start in range(0, len(hkl), 500):
            h = hkl_array[start:start + 500]
            phase = np.exp(2j * np.pi * (h @ frac_all[mask].T))
            debye = np.exp(-np.outer(s2[start:start + 500], bb[mask]))
            f[start:start + 500] += ff[start:start + 500] * (phase * debye).sum(axis=1)
    with open(target + '/gltf_p61_two_copies.hkl', 'w') as out:
        for (h, k, l), v in zip(hkl, np.abs(f)):
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, v, 1.0))
    print(len(hkl), 'reflections')


if __name__ == '__main__':
    main(sys.argv[1])
