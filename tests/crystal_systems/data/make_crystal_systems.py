#!/usr/bin/python3
"""Makes the small synthetic crystals of the crystal-system table (run once; the files are committed).

    /usr/bin/python3 tests/crystal_systems/data/make_crystal_systems.py \
        kova/tests/data/p212121_1mol_model.pdb tests/crystal_systems/data

Needs python3-gemmi and numpy. The model is residues 1 to 30 of the 1CBS search model (no
hydrogens), moved so that its centroid is at the origin; it is written as model.pdb. Each crystal
holds one copy per asymmetric unit, x_crystal = R x_model + T with R = ZYZ (20, 50, 110) and T the
orthogonal image of the fractional centroid (0.13, 0.21, 0.32), orthogonalisation "a along X, c*
along Z". For every crystal NAME.hkl holds the reflections of gemmi's reciprocal asymmetric unit
from 10 to 5 Angstrom, systematic absences left out, as h, k, l, F, sigma, phase in (3I4, 3F8.2),
sigma = 1 + 0.05 F. box.hkl holds the model itself, unrotated at the origin of a P1 cell of 60
Angstrom, one of each Friedel pair, in the same layout. model_turned.pdb is the model turned by R
about its centroid (orthogonal Angstrom), as a refined-model file.
F = sum f(s) exp(-B s^2) exp(+2 pi i h.x), s = 1/(2d), with four-Gaussian form factors.

These are fixtures of the programs' mechanics, not crystals: in every cell but P1 the copy
overlaps its symmetry mates. The script prints the closest approach of an atom of the copy to an
atom of a mate: P21 0.58, P212121 0.20, P41212 0.53, P3121 0.61, P61 0.53, P213 0.44 Angstrom
(P1 4.02). The one-copy crystal of examples/data (make_p3121_one_copy.py) is the same model in a
P3121 cell that packs.
"""
import math
import sys

import gemmi
import numpy as np

FORM_FACTORS = {
    'C': (2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156),
    'N': (12.2126, 0.0057, 3.1322, 9.8933, 2.0125, 28.9975, 1.1663, 0.5826, -11.529),
    'O': (3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508),
    'S': (6.9053, 1.4679, 5.2034, 22.2151, 1.4379, 0.2536, 1.5863, 56.172, 0.8669),
}
DMAX, DMIN = 10.0, 5.0
CRYSTALS = [  # name, gemmi space group, cell
    ('p1', 'P 1', (32, 36, 40, 80, 95, 105)),
    ('p21', 'P 1 21 1', (34, 38, 42, 90, 105, 90)),
    ('p212121', 'P 21 21 21', (36, 40, 44, 90, 90, 90)),
    ('p41212', 'P 41 21 2', (40, 40, 56, 90, 90, 90)),
    ('p3121', 'P 31 2 1', (42, 42, 50, 90, 90, 120)),
    ('p61', 'P 61', (40, 40, 60, 90, 90, 120)),
    ('p213', 'P 21 3', (52, 52, 52, 90, 90, 90)),
]


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def structure_factors(hkl, cell, frac, b, elements):
    hkl = np.asarray(hkl, dtype=float)
    s2 = np.array([cell.calculate_1_d2([int(v) for v in h]) for h in hkl]) / 4.0
    f = np.zeros(len(hkl), dtype=complex)
    for element in sorted(set(elements)):
        a1, b1, a2, b2, a3, b3, a4, b4, c = FORM_FACTORS[element]
        ff = a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2) + a4 * np.exp(-b4 * s2) + c
        mask = np.array([e == element for e in elements])
        phase = np.exp(2j * np.pi * (hkl @ frac[mask].T))
        debye = np.exp(-np.outer(s2, b[mask]))
        f += ff * (phase * debye).sum(axis=1)
    return f


def write_hkl(path, hkl, f):
    with open(path, 'w') as out:
        for (h, k, l), value in zip(hkl, f):
            amplitude = abs(value)
            out.write('%4d%4d%4d%8.2f%8.2f%8.2f\n' % (h, k, l, amplitude, 1 + 0.05 * amplitude,
                                                    math.degrees(np.angle(value)) % 360.0))


def write_pdb(path, records, xyz):
    with open(path, 'w') as out:
        for serial, ((name, residue, number, b, element), (x, y, z)) in enumerate(zip(records, xyz), 1):
            out.write('ATOM  %5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00%6.2f          %2s\n'
                      % (serial, name if len(name) == 4 else ' ' + name, residue, number, x, y, z, b, element))
        out.write('END\n')


def indices(cell, limit, keep):
    result = []
    for h in range(-limit, limit + 1):
        for k in range(-limit, limit + 1):
            for l in range(-limit, limit + 1):
                if (h, k, l) == (0, 0, 0) or not keep((h, k, l)):
                    continue
                d = cell.calculate_d([h, k, l])
                if DMIN <= d <= DMAX:
                    result.append((h, k, l))
    return sorted(result, key=lambda x: (x[2], x[1], x[0]))


def closest_approach(cell, operations, frac):
    """The shortest distance between an atom of the copy and an atom of a symmetry mate (Angstrom)."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    best = float('inf')
    for number, op in enumerate(operations):
        image = frac @ (np.array(op.rot, dtype=float) / op.DEN).T + np.array(op.tran, dtype=float) / op.DEN
        for shift in [(x, y, z) for x in range(-2, 3) for y in range(-2, 3) for z in range(-2, 3)]:
            if number == 0 and shift == (0, 0, 0):
                continue
            difference = (image + np.array(shift))[None, :, :] - frac[:, None, :]
            best = min(best, np.sqrt(((difference @ orth.T) ** 2).sum(axis=-1)).min())
    return best


def main(model_path, target):
    st = gemmi.read_structure(model_path)
    records, xyz = [], []
    for residue in st[0][0]:
        if residue.seqid.num > 30:
            continue
        for atom in residue:
            if atom.element.name == 'H':
                continue
            records.append((atom.name, residue.name, residue.seqid.num, atom.b_iso, atom.element.name.upper()))
            xyz.append((atom.pos.x, atom.pos.y, atom.pos.z))
    xyz = np.array(xyz)
    xyz -= xyz.mean(axis=0)
    b = np.array([r[3] for r in records])
    elements = [r[4] for r in records]
    write_pdb(target + '/model.pdb', records, xyz)
    rotation = rz(20) @ ry(50) @ rz(110)
    turned = (rotation @ xyz.T).T
    write_pdb(target + '/model_turned.pdb', records, turned)

    box = gemmi.UnitCell(60, 60, 60, 90, 90, 90)
    friedel_half = lambda h: h[2] > 0 or (h[2] == 0 and h[1] > 0) or (h[2] == 0 and h[1] == 0 and h[0] > 0)
    hkl = indices(box, 13, friedel_half)
    write_hkl(target + '/box.hkl', hkl, structure_factors(hkl, box, xyz / 60.0, b, elements))

    for name, symbol, parameters in CRYSTALS:
        cell = gemmi.UnitCell(*parameters)
        group = gemmi.SpaceGroup(symbol)
        operations = group.operations()
        asu = gemmi.ReciprocalAsu(group)
        centroid = np.array(cell.orthogonalize(gemmi.Fractional(0.13, 0.21, 0.32)).tolist())
        placed = turned + centroid
        frac0 = np.array([cell.fractionalize(gemmi.Position(*p)).tolist() for p in placed])
        fracs = []
        for op in operations:
            rot = np.array(op.rot, dtype=float) / op.DEN
            tran = np.array(op.tran, dtype=float) / op.DEN
            fracs.append(frac0 @ rot.T + tran)
        frac = np.vstack(fracs)
        n = len(fracs)
        hkl = indices(cell, 12, lambda h: asu.is_in(h) and not operations.is_systematically_absent(h))
        f = structure_factors(hkl, cell, frac, np.tile(b, n), elements * n)
        write_hkl(target + '/' + name + '.hkl', hkl, f)
        print(name, len(hkl), 'reflections,', n, 'operators, closest approach %.2f A'
              % closest_approach(cell, operations, frac0))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
