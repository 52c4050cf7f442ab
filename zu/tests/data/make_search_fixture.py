#!/usr/bin/python3
# Reference scores for zu's grid-search tests: CC(F), CC(I), R(F) and R(I) of the p212121_1mol model turned by
# its truth's R and moved by t, against the large terms of p212121_1mol.hkl at 10-4 Angstrom, by
# direct summation in numpy (operators of P212121 written out; zu's built-in form factors and atom
# typing, as in make_structure_factor_fixtures.py). The reading and large-term rules restated:
# F >= FMIN 1, F >= 2 sigma, 1/100 <= s2 <= 1/16; ten shells of equal reciprocal volume; a term is
# large when F**2 > 0.5 x the mean F**2 of its shell; I = F**2; CC on F and on I; R on F and 50 x R
# on I, each with one scale per shell. (zu keeps 1667 of these 1668 terms: one lies on a rounding
# edge of its shell's selection; the scores agree within 0.05.)
#
#   /usr/bin/python3 zu/tests/data/make_search_fixture.py zu/tests/data > zu/tests/data/grid_search_reference.txt
import sys
import numpy as np

NAMES = ["C???", "N???", "O???", "S???", "P???", "CA+?", "MG??", "F???", "CL??", "BR??", "I???", "FE??", "CU??"]
COEFFICIENTS = {
    1: [2.261, 22.69, 1.562, 0.657, 1.051, 9.756, 0.839, 55.59, 0.287],
    2: [12.21, 0.006, 3.132, 9.893, 2.012, 29.0, 1.166, 0.583, -11.53],
    3: [3.048, 13.28, 2.287, 5.701, 1.546, 0.324, 0.867, 32.91, 0.251],
    4: [6.905, 1.468, 5.203, 22.22, 1.438, 0.254, 1.586, 56.17, 0.867],
}
CELL = np.array([60.0, 70.0, 80.0])
R = np.array([[-0.52798176, -0.45061796, 0.71984631],
              [0.80783035, -0.52798176, 0.26200263],
              [0.26200263, 0.71984631, 0.64278761]])
# P212121: x,y,z  -x+1/2,-y,z+1/2  x+1/2,-y+1/2,-z  -x,y+1/2,-z+1/2
OPERATORS = [(np.diag([1, 1, 1]), [0, 0, 0]), (np.diag([-1, -1, 1]), [0.5, 0, 0.5]),
             (np.diag([1, -1, -1]), [0.5, 0.5, 0]), (np.diag([-1, 1, -1]), [0, 0.5, 0.5])]
POSITIONS = [(0.13, 0.21, 0.32), (0.13, 0.11, 0.32), (0.13, 0.35, 0.32), (0.13, 0.07, 0.32)]


def scattering_type(name):
    name = (name.upper() + "    ")[:4]
    for t, pattern in enumerate(NAMES, start=1):
        if all(p == "?" or p == c for p, c in zip(pattern, name)):
            return t
    return 0


def form_factor(t, s2):
    c = COEFFICIENTS[t]
    return c[8] + sum(c[2 * j] * np.exp(-c[2 * j + 1] * s2 / 4) for j in range(4))


def main(folder):
    atoms = []
    for line in open(folder + "/p212121_1mol_model.pdb"):
        if line.startswith(("ATOM", "HETATM")):
            xyz = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
            atoms.append(((R @ xyz) / CELL, float(line[60:66]), scattering_type(line[12:16].strip())))
    xyz = np.array([a[0] for a in atoms])
    b = np.array([a[1] for a in atoms])
    types = np.array([a[2] for a in atoms])
    data = np.loadtxt(folder + "/p212121_1mol.hkl")
    hkl, f, sigma = data[:, :3].astype(int), data[:, 3], data[:, 4]
    s2 = ((hkl / CELL) ** 2).sum(axis=1)
    keep = (s2 >= 1 / 100.0) & (s2 <= 1 / 16.0) & (f >= 1.0) & (f >= 2.0 * sigma)
    hkl, f, s2 = hkl[keep], f[keep], s2[keep]
    inner, outer = 1 / 10.0**3, 1 / 4.0**3
    limits = (inner + np.arange(1, 11) * (outer - inner) / 10) ** (2 / 3)
    limits[-1] += 1e-6
    shell = np.searchsorted(limits, s2)
    mean_i = np.array([(f[shell == s] ** 2).mean() if (shell == s).any() else 0 for s in range(10)])
    large = f**2 > 0.5 * mean_i[shell]
    hkl, fo, s2, shell = hkl[large], f[large], s2[large], shell[large]
    print("# made by make_search_fixture.py: %d large terms; x y z CC(F) R(F) CC(I) R(I)" % len(fo))
    io = fo**2
    for t in POSITIONS:
        total = np.zeros(len(hkl), dtype=complex)
        for rot, tr in OPERATORS:
            moved = (xyz + np.array(t)) @ rot.T + np.array(tr)
            phase = 2 * np.pi * (hkl @ moved.T)
            for ty in set(types):
                if ty == 0:
                    continue
                sel = types == ty
                ff = form_factor(ty, s2)[:, None] * np.exp(-np.outer(s2, b[sel]) / 4)
                total += (ff * np.exp(1j * phase[:, sel])).sum(axis=1)
        fc = np.abs(total)
        cc = 100 * np.corrcoef(fo, fc)[0, 1]
        k = np.array([fo[shell == s].sum() / fc[shell == s].sum() if (shell == s).any() else 0 for s in range(10)])
        r = 100 * np.abs(fo - k[shell] * fc).sum() / fo.sum()
        ic = fc**2
        cci = 100 * np.corrcoef(io, ic)[0, 1]
        ki = np.array([io[shell == s].sum() / ic[shell == s].sum() if (shell == s).any() else 0 for s in range(10)])
        ri = 50 * np.abs(io - ki[shell] * ic).sum() / io.sum()
        print("%.2f %.2f %.2f %.3f %.3f %.3f %.3f" % (t[0], t[1], t[2], cc, r, cci, ri))


main(sys.argv[1])
