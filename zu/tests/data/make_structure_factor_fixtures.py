#!/usr/bin/python3
# Reference structure factors for zu's structure-factor tests, by direct summation over atoms and
# symmetry operators: gemmi supplies the space-group operators and the fractionalisation, numpy the
# sums, with zu's built-in form factors and its typing of atom names (first matching pattern).
# F(h) = sum over operators and atoms of f(s2) exp(-B s2/4) exp(+2 pi i h.(R x + t)).
#
#   /usr/bin/python3 zu/tests/data/make_structure_factor_fixtures.py zu/tests/data
#
# writes structure_factor_routes.txt (random models in P1, P21, P212121, P31, P61) and
# structure_factors_1cbs.txt (1cbs.pdb in P212121, 20-3 Angstrom, every index h, k, l >= 0).
import sys
import gemmi
import numpy as np

NAMES = ["C???", "N???", "O???", "S???", "P???", "CA+?", "MG??", "F???", "CL??", "BR??", "I???", "FE??", "CU??"]
COEFFICIENTS = [
    [2.261, 22.69, 1.562, 0.657, 1.051, 9.756, 0.839, 55.59, 0.287],
    [12.21, 0.006, 3.132, 9.893, 2.012, 29.0, 1.166, 0.583, -11.53],
    [3.048, 13.28, 2.287, 5.701, 1.546, 0.324, 0.867, 32.91, 0.251],
    [6.905, 1.468, 5.203, 22.22, 1.438, 0.254, 1.586, 56.17, 0.867],
    [6.434, 1.907, 4.179, 27.16, 1.78, 0.526, 1.491, 68.16, 1.115],
    [15.63, -0.007, 7.952, 0.609, 8.437, 10.31, 0.854, 25.99, -14.88],
    [3.499, 2.168, 3.838, 4.754, 1.328, 0.185, 0.85, 10.14, 0.485],
    [3.632, 5.278, 3.51, 14.74, 1.261, 0.442, 0.941, 47.34, 0.653],
    [18.29, 0.007, 7.208, 1.172, 6.534, 19.54, 2.339, 60.45, -16.38],
    [17.17, 2.206, 6.334, 19.33, 5.575, 0.287, 3.727, 58.15, 3.178],
    [20.23, 4.358, 19.0, 0.382, 7.807, 29.52, 2.887, 84.93, 4.071],
    [11.04, 4.654, 7.374, 0.305, 4.135, 12.05, 0.44, 31.28, 1.01],
    [11.82, 3.375, 7.112, 0.244, 5.781, 7.988, 1.145, 19.9, 1.144],
]


def scattering_type(name):
    name = (name.upper() + "    ")[:4]
    for t, pattern in enumerate(NAMES, start=1):
        if all(p == "?" or p == c for p, c in zip(pattern, name)):
            return t
    return 0


def form_factor(t, s2):
    c = COEFFICIENTS[t - 1]
    return c[8] + sum(c[2 * j] * np.exp(-c[2 * j + 1] * s2 / 4) for j in range(4))


def structure_factors(group, cell, atoms, hkl):
    """atoms: list of (x, y, z, b, type) fractional; hkl: (n, 3) integer array."""
    ops = [op for op in gemmi.SpaceGroup(group).operations().sym_ops]
    s2 = np.array([cell.calculate_1_d2([int(v) for v in h]) for h in hkl])
    xyz = np.array([a[:3] for a in atoms])
    b = np.array([a[3] for a in atoms])
    types = np.array([a[4] for a in atoms])
    total = np.zeros(len(hkl), dtype=complex)
    for op in ops:
        r = np.array(op.rot, dtype=float) / gemmi.Op.DEN
        t = np.array(op.tran, dtype=float) / gemmi.Op.DEN
        moved = xyz @ r.T + t
        phase = 2 * np.pi * (hkl @ moved.T)
        for ty in set(types):
            if ty == 0:
                continue
            sel = types == ty
            f = form_factor(ty, s2)[:, None] * np.exp(-np.outer(s2, b[sel]) / 4)
            total += (f * np.exp(1j * phase[:, sel])).sum(axis=1)
    return total, s2


def write_case(out, label, group, cell_params, atoms, hkl, values):
    out.write("CASE %s %s %s\n" % (label, group, " ".join("%.4f" % v for v in cell_params)))
    out.write("ATOMS %d\n" % len(atoms))
    for a in atoms:
        out.write("%.6f %.6f %.6f %.3f %d\n" % a)
    out.write("REFLECTIONS %d\n" % len(hkl))
    for h, f in zip(hkl, values):
        out.write("%d %d %d %.6f %.6f\n" % (h[0], h[1], h[2], f.real, f.imag))


def random_case(rng, out, label, group, cell_params, natoms, count, dmax=20.0, dmin=3.0):
    cell = gemmi.UnitCell(*cell_params)
    atoms = [(rng.random(), rng.random(), rng.random(), 10 + 30 * rng.random(), int(rng.choice([1, 1, 1, 2, 3, 4])))
             for _ in range(natoms)]
    hmax = [int(cell.a / dmin) + 1, int(cell.b / dmin) + 1, int(cell.c / dmin) + 1]
    chosen = []
    while len(chosen) < count:
        h = (int(rng.integers(-hmax[0], hmax[0] + 1)), int(rng.integers(-hmax[1], hmax[1] + 1)),
             int(rng.integers(0, hmax[2] + 1)))
        d2 = cell.calculate_1_d2(list(h))
        if 1 / dmax**2 <= d2 <= 1 / dmin**2 and h not in chosen:
            chosen.append(h)
    chosen.sort(key=lambda h: (h[2], h[1], h[0]))
    hkl = np.array(chosen)
    f, _ = structure_factors(group, cell, atoms, hkl)
    write_case(out, label, group, cell_params, atoms, hkl, f)


def main(folder):
    rng = np.random.default_rng(22)
    with open(folder + "/structure_factor_routes.txt", "w") as out:
        out.write("# made by make_structure_factor_fixtures.py\n")
        random_case(rng, out, "P1", "P 1", (40, 50, 60, 70, 80, 75), 40, 200)
        random_case(rng, out, "P21", "P 1 21 1", (35, 40, 45, 90, 105, 90), 30, 200)
        random_case(rng, out, "P212121", "P 21 21 21", (30, 40, 50, 90, 90, 90), 30, 200)
        random_case(rng, out, "P31", "P 31", (40, 40, 60, 90, 90, 120), 30, 200)
        random_case(rng, out, "P61", "P 61", (40, 40, 70, 90, 90, 120), 30, 200)

    st = gemmi.read_structure(folder + "/1cbs.pdb")
    cell = gemmi.UnitCell(45.65, 47.56, 77.61, 90, 90, 90)
    atoms = []
    for chain in st[0]:
        for residue in chain:
            for atom in residue:
                if atom.name.upper().startswith("H"):
                    continue
                name = (atom.name.upper() + "    ")[:4]
                if atom.altloc != "\0":
                    name = name[:3] + atom.altloc
                frac = cell.fractionalize(atom.pos)
                b = atom.b_iso if atom.b_iso > 0 else 30.0
                atoms.append((frac.x, frac.y, frac.z, b, scattering_type(name)))
    hkl = [(h, k, l) for l in range(0, 27) for k in range(0, 17) for h in range(0, 17)
           if 1 / 400 <= cell.calculate_1_d2([h, k, l]) <= 1 / 9]
    hkl = np.array(hkl)
    f, _ = structure_factors("P 21 21 21", cell, atoms, hkl)
    with open(folder + "/structure_factors_1cbs.txt", "w") as out:
        out.write("# made by make_structure_factor_fixtures.py from 1cbs.pdb (%d atoms)\n" % len(atoms))
        out.write("REFLECTIONS %d\n" % len(hkl))
        for h, v in zip(hkl, f):
            out.write("%d %d %d %.4f %.4f\n" % (h[0], h[1], h[2], v.real, v.imag))


main(sys.argv[1])
