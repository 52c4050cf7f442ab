#!/usr/bin/python3
"""Makes the phased reflection files of the TFUN science tests (run once; the files are committed).

    /usr/bin/python3 kova/tests/data/make_tfun_fixtures.py /work/shared/data/synthetic kova/tests/data

Needs python3-gemmi and numpy. Writes, 10-4 Angstrom, "(3I4, 3F8.2)": h, k, l, F, sigma, phase:
- tfun_p1_twofold.hkl: P1, cell 60 64 72 90 90 90, two copies of the P212121 case's search model:
  copy 1 at ZYZ (20, 50, 110) with its centroid at fractional (0.1, 0.45, 0.2778); copy 2 made from
  copy 1 by a two-fold along c through (x, y) = (0.35, 0.45) with a screw of 0.15 c, so its
  centroid is at (0.6, 0.45, 0.4278). F and phases calculated, one of each Friedel pair (l > 0, or
  l = 0 and k > 0, or k = l = 0 and h > 0), sigma 1.
- tfun_p21_ncs2.hkl: the two-copy P21 case's own amplitudes and sigmas at the indices of its .hkl
  (10-4 Angstrom) with the phases calculated from its crystal model (both copies and the 2(1) mate).
Structure factors F = sum f(s) exp(-B s^2) exp(+2 pi i h.x), s = sin(theta)/lambda = 1/(2d), with
the form factors f(s) = sum_j a_j exp(-b_j s^2) + c of kova's atom types (C, N, O, S).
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


def atoms(path):
    st = gemmi.read_structure(path)
    out = []
    for model in st:
        for chain in model:
            for residue in chain:
                for atom in residue:
                    out.append((atom.pos.x, atom.pos.y, atom.pos.z, atom.b_iso, atom.element.name.upper()))
        break
    return st, out


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def structure_factors(hkl, cell, frac, b, elements):
    """F(h) for fractional coordinates frac (n x 3) in the given gemmi cell."""
    hkl = np.asarray(hkl, dtype=float)
    s2 = np.array([cell.calculate_1_d2([int(v) for v in h]) for h in hkl]) / 4.0
    f = np.zeros(len(hkl), dtype=complex)
    for element in sorted(set(elements)):
        a1, b1, a2, b2, a3, b3, a4, b4, c = FORM_FACTORS[element]
        ff = a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2) + a4 * np.exp(-b4 * s2) + c
        mask = np.array([e == element for e in elements])
        x = frac[mask]
        bb = b[mask]
        for start in range(0, len(hkl), 2000):
            h = hkl[start:start + 2000]
            phase = np.exp(2j * np.pi * (h @ x.T))
            debye = np.exp(-np.outer(s2[start:start + 2000], bb))
            f[start:start + 2000] += ff[start:start + 2000] * (phase * debye).sum(axis=1)
    return f


def write(path, hkl, amplitudes, sigmas, phases):
    with open(path, 'w') as out:
        for (h, k, l), f, s, p in zip(hkl, amplitudes, sigmas, phases):
            out.write('%4d%4d%4d%8.2f%8.2f%8.2f\n' % (h, k, l, f, s, p % 360.0))


def p1_twofold(source, target):
    _, model = atoms(source + '/p212121_1mol_model.pdb')
    cell = gemmi.UnitCell(60, 64, 72, 90, 90, 90)
    xyz = np.array([a[:3] for a in model])
    b = np.array([a[3] for a in model])
    elements = [a[4] for a in model]
    r = rz(20) @ ry(50) @ rz(110)
    centre1 = np.array([0.1, 0.45, 0.2778])
    frac1 = (r @ xyz.T).T / np.array([60.0, 64.0, 72.0]) + centre1
    frac2 = np.column_stack([0.7 - frac1[:, 0], 0.9 - frac1[:, 1], frac1[:, 2] + 0.15])
    frac = np.vstack([frac1, frac2])
    hkl = []
    for l in range(0, 19):
        for k in range(-16, 17):
            for h in range(-15, 16):
                if not (l > 0 or (l == 0 and k > 0) or (l == 0 and k == 0 and h > 0)):
                    continue
                d = cell.calculate_d([h, k, l])
                if DMIN <= d <= DMAX:
                    hkl.append((h, k, l))
    f = structure_factors(hkl, cell, frac, np.concatenate([b, b]), elements + elements)
    write(target + '/tfun_p1_twofold.hkl', hkl, np.abs(f), np.ones(len(hkl)), np.degrees(np.angle(f)))


def p21_ncs2(source, target):
    st, model = atoms(source + '/p21_2mol_ncs2_crystal.pdb')
    cell = st.cell
    ops = gemmi.SpaceGroup('P 1 21 1').operations()
    xyz = [gemmi.Position(*a[:3]) for a in model]
    frac0 = np.array([[cell.fractionalize(p).x, cell.fractionalize(p).y, cell.fractionalize(p).z] for p in xyz])
    b = np.array([a[3] for a in model])
    elements = [a[4] for a in model]
    fracs, bs, els = [], [], []
    for op in ops:
        rot = np.array(op.rot, dtype=float) / op.DEN
        tran = np.array(op.tran, dtype=float) / op.DEN
        fracs.append(frac0 @ rot.T + tran)
        bs.append(b)
        els += elements
    frac = np.vstack(fracs)
    hkl, amplitudes, sigmas = [], [], []
    with open(source + '/p21_2mol_ncs2.hkl') as data:
        for line in data:
            h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
            d = cell.calculate_d([h, k, l])
            if DMIN <= d <= DMAX:
                hkl.append((h, k, l))
                amplitudes.append(float(line[12:20]))
                sigmas.append(float(line[20:28]))
    f = structure_factors(hkl, cell, frac, np.concatenate(bs), els)
    write(target + '/tfun_p21_ncs2.hkl', hkl, amplitudes, sigmas, np.degrees(np.angle(f)))


if __name__ == '__main__':
    p1_twofold(sys.argv[1], sys.argv[2])
    p21_ncs2(sys.argv[1], sys.argv[2])
