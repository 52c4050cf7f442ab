#!/usr/bin/env python3
"""Independent P1 Patterson correlations for the P1PC tests (numpy only).

P(R) = sum over crystal B's expanded large terms of I |F(R)|^2, F summed directly over the atoms
of the search model with the four-Gaussian form factors of kova's type table and each atom's B:
    F(h) = sum_j f_t(s^2) exp(-B_j s^2) exp(2 pi i h . x_j),  s^2 = 1 / (4 d^2),
    x_j = D R_g (x - c_g) + ...  (D crystal B's de-orthogonalisation, a along X, c* along Z).
The rotation R = Rz(a1) Ry(a2) Rz(a3) (ZYZ) is built here by hand and checked against the
truth file's matrix of ZYZ (20, 50, 110).

The expanded large terms (h k l I, as kova's P1PC keeps them with cut-off 1.0 at 10-4 A) were
dumped once from the program by dump_p1pc_terms.cpp into p1pc_terms_p212121.txt and
p1pc_terms_1cbs.txt; only which terms and their intensities come from the program.

Writes p1pc_reference.txt:
  value JOB ROW a1 a2 a3 [group-2 a1 a2 a3 t1 t2 t3]  1000 P / P(start of peak 1)
  maximum JOB a1 a2 a3   the maximum of P near the truth (Nelder-Mead), and its distance to it
Run: python3 make_p1pc_fixture.py  (in kova/tests/data)
"""
import math
import numpy as np

TYPES = [  # name pattern, a1 b1 a2 b2 a3 b3 a4 b4 c (kova's table, types 1..13)
    ("C???", 2.261, 22.69, 1.562, 0.657, 1.051, 9.756, 0.839, 55.59, 0.287),
    ("N???", 12.21, 0.006, 3.132, 9.893, 2.012, 29.0, 1.166, 0.583, -11.53),
    ("O???", 3.048, 13.28, 2.287, 5.701, 1.546, 0.324, 0.867, 32.91, 0.251),
    ("S???", 6.905, 1.468, 5.203, 22.22, 1.438, 0.254, 1.586, 56.17, 0.867),
    ("P???", 6.434, 1.907, 4.179, 27.16, 1.78, 0.526, 1.491, 68.16, 1.115),
    ("CA+?", 15.63, -0.007, 7.952, 0.609, 8.437, 10.31, 0.854, 25.99, -14.88),
    ("MG??", 3.499, 2.168, 3.838, 4.754, 1.328, 0.185, 0.85, 10.14, 0.485),
    ("F???", 3.632, 5.278, 3.51, 14.74, 1.261, 0.442, 0.941, 47.34, 0.653),
    ("CL??", 18.29, 0.007, 7.208, 1.172, 6.534, 19.54, 2.339, 60.45, -16.38),
    ("BR??", 17.17, 2.206, 6.334, 19.33, 5.575, 0.287, 3.727, 58.15, 3.178),
    ("I???", 20.23, 4.358, 19.0, 0.382, 7.807, 29.52, 2.887, 84.93, 4.071),
    ("FE??", 11.04, 4.654, 7.374, 0.305, 4.135, 12.05, 0.44, 31.28, 1.01),
    ("CU??", 11.82, 3.375, 7.112, 0.244, 5.781, 7.988, 1.145, 19.9, 1.144),
]


def atom_type(name):
    name = (name.strip().upper() + "    ")[:4]
    for t in range(len(TYPES), 0, -1):
        pattern = TYPES[t - 1][0]
        if all(p == "?" or p == c for p, c in zip(pattern, name)):
            return t
    return 0


def read_model(path):
    xyz, types, bs, residues = [], [], [], []
    for line in open(path):
        if line[:4].upper() not in ("ATOM", "HETA"):
            continue
        line = line.rstrip("\n").ljust(80)
        raw = line[12:16]
        if raw[0] == "H" or raw[:2] == " H":
            continue
        name = raw.strip()
        if line[16] != " ":
            name = (name.ljust(4))[:3] + line[16]
        xyz.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
        b = float(line[60:66] or 0)
        bs.append(30.0 if b <= 2.0 else b)
        types.append(atom_type(name))
        residues.append(line[22:26].strip())
    xyz = np.array(xyz)
    return xyz - xyz.mean(axis=0), np.array(types), np.array(bs), residues


def zyz(a1, a2, a3):
    def rz(t):
        c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])

    def ry(t):
        c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
        return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])

    return rz(a1) @ ry(a2) @ rz(a3)


TRUTH_20_50_110 = np.array([[-0.52798176, -0.45061796, 0.71984631],
                            [0.80783035, -0.52798176, 0.26200263],
                            [0.26200263, 0.71984631, 0.64278761]])
assert np.abs(zyz(20, 50, 110) - TRUTH_20_50_110).max() < 1e-7


class Correlation:
    def __init__(self, terms_path, cell, model_path):
        t = np.loadtxt(terms_path)
        self.hkl = t[:, :3]
        self.intensity = t[:, 3]
        self.cell = np.array(cell)
        s2 = ((self.hkl / self.cell) ** 2).sum(axis=1) / 4.0
        self.xyz, self.types, self.b, self.residues = read_model(model_path)
        typed = self.types > 0
        self.xyz, self.types, self.b = self.xyz[typed], self.types[typed], self.b[typed]
        self.residues = [r for r, k in zip(self.residues, typed) if k]
        # f_t(s^2) exp(-B s^2) per term and atom
        f = np.zeros((len(self.hkl), len(self.xyz)))
        for t in set(self.types.tolist()):
            c = TYPES[t - 1][1:]
            ft = sum(c[2 * j] * np.exp(-c[2 * j + 1] * s2) for j in range(4)) + c[8]
            cols = self.types == t
            f[:, cols] = ft[:, None]
        self.f = f * np.exp(-np.outer(s2, self.b))

    def value(self, placed):
        frac = placed / self.cell
        phase = 2 * np.pi * (self.hkl @ frac.T)
        fr = (self.f * np.cos(phase)).sum(axis=1)
        fi = (self.f * np.sin(phase)).sum(axis=1)
        return float((self.intensity * (fr * fr + fi * fi)).sum())

    def overall(self, angles):
        return self.value(self.xyz @ zyz(*angles).T)

    def groups(self, angov, group1, group2, shift2, ranges):
        r0 = zyz(*angov)
        placed = self.xyz @ r0.T
        for g, (angles, shift) in enumerate([(group1, (0, 0, 0)), (group2, shift2)]):
            low, high = ranges[g]
            rows = np.array([r.isdigit() and low <= int(r) <= high for r in self.residues])
            centre = self.xyz[rows].mean(axis=0)
            pos = r0 @ centre
            placed[rows] = (self.xyz[rows] - centre) @ zyz(*angles).T + pos + np.array(shift)
        return self.value(placed)


def nelder_mead(f, x0, step=0.5, iterations=300):
    simplex = [np.array(x0, float)] + [np.array(x0, float) + step * np.eye(3)[i] for i in range(3)]
    values = [f(x) for x in simplex]
    for _ in range(iterations):
        order = np.argsort(values)
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        centre = np.mean(simplex[:-1], axis=0)
        xr = centre + (centre - simplex[-1])
        fr = f(xr)
        if fr < values[0]:
            xe = centre + 2 * (centre - simplex[-1])
            fe = f(xe)
            simplex[-1], values[-1] = (xe, fe) if fe < fr else (xr, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = xr, fr
        else:
            xc = centre + 0.5 * (simplex[-1] - centre)
            fc = f(xc)
            if fc < values[-1]:
                simplex[-1], values[-1] = xc, fc
            else:
                simplex = [simplex[0] + 0.5 * (x - simplex[0]) for x in simplex]
                values = [f(x) for x in simplex]
    best = int(np.argmin(values))
    return simplex[best]


def angle_between(r1, r2):
    c = (np.trace(r1.T @ r2) - 1) / 2
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


# Rows as kova lists them (angles printed to 0.01 degree, shifts to 0.0001 A).
SYNTHETIC = [  # p1pc_synthetic: whole 10-degree RF, P1PC 3
    ("start1", (200.00, 50.00, 110.00)), ("overall1", (199.88, 49.66, 110.06)),
    ("start2", (160.00, 130.00, 290.00)), ("overall2", (160.12, 130.34, 290.06)),
    ("start3", (340.00, 130.00, 290.00)), ("overall3", (340.12, 130.34, 290.06)),
]
GROUPS = [  # p1pc_two_groups: peak (20, 50, 110), groups residues 1-70 and 71-137
    ("start1", (20.00, 50.00, 110.00)), ("overall1", (19.88, 49.66, 110.06)),
]
GROUP_STAGE = ((19.88, 49.66, 110.06), (19.86, 49.73, 110.03), (19.88, 49.57, 110.08),
               (-0.2678, 0.1797, -0.4275))
REAL = [("start1", (75.00, 80.00, 185.00)), ("overall1", (74.64, 77.28, 183.82))]


def main():
    out = []
    synthetic = Correlation("p1pc_terms_p212121.txt", (60, 70, 80), "p212121_1mol_model.pdb")
    real = Correlation("p1pc_terms_1cbs.txt", (45.65, 47.56, 77.61), "p212121_1mol_model.pdb")
    for job, corr, rows in (("synthetic", synthetic, SYNTHETIC), ("groups", synthetic, GROUPS),
                            ("real", real, REAL)):
        p0 = corr.overall(rows[0][1])
        for label, angles in rows:
            out.append("value %s %s %.2f %.2f %.2f %.3f" % (job, label, *angles, 1000 * corr.overall(angles) / p0))
        if job == "groups":
            angov, g1, g2, shift = GROUP_STAGE
            v = corr.groups(angov, g1, g2, shift, ((1, 70), (71, 137)))
            out.append("value groups group1 %.2f %.2f %.2f %.3f" % (*g1, 1000 * v / p0))
    for job, corr, truth in (("synthetic", synthetic, (20, 50, 110)), ("real", real, (74.9147, 77.4789, 183.677))):
        best = nelder_mead(lambda a: -corr.overall(a), truth)
        off = angle_between(zyz(*best), zyz(*truth))
        out.append("maximum %s %.3f %.3f %.3f %.3f" % (job, *best, off))
    open("p1pc_reference.txt", "w").write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
