#!/usr/bin/python3
"""Makes ltf_heights.txt, the independent values of the locked translation function (run once).

    /usr/bin/python3 kova/tests/data/make_ltf_heights.py > kova/tests/data/ltf_heights.txt

Needs numpy. The small case of kova/tests/locked_translation_test.cpp: twelve atoms (below), crystal B
P1 with cell 20 22.5 25 90 90 90 (a along x, b along y), the model turned by R = ZYZ (20, 50, 110),
three local-symmetry operators (the identity and the three-fold (x, y, z) -> (z, x, y) and its
square), and the terms (h, k, l) with 0 <= h <= 5, |k|, |l| <= 5, one of each Friedel pair,
intensity I = 1 + (3h + 5k + 7l) mod 11. With F_m(h) = sum f(s) exp(-B s^2) exp(2 pi i h.D L_m R x),
s = 1/(2d), kova's form factors, and D the de-orthogonalisation,
    T(t) = sum_k I_k sum_{m<n} Re[F_m conj(F_n) exp(2 pi i h.D (L_m - L_n) t)].
Writes for t on a 3 A grid over -9..9 the translation and 1000 T(t) / T(t_1), t_1 the point of the
largest T, highest first: every 22nd of the 343 points.
"""
import math

import numpy as np

FORM_FACTORS = {
    1: (2.261, 22.69, 1.562, 0.657, 1.051, 9.756, 0.839, 55.59, 0.287),
    2: (12.21, 0.006, 3.132, 9.893, 2.012, 29.0, 1.166, 0.583, -11.53),
    3: (3.048, 13.28, 2.287, 5.701, 1.546, 0.324, 0.867, 32.91, 0.251),
}
# x, y, z, B, type (1 C, 2 N, 3 O); the same table is in the test.
ATOMS = [
    (1.2, 0.3, -0.8, 20.0, 1), (2.5, 1.1, 0.4, 25.0, 1), (3.9, -0.2, 1.0, 22.0, 2),
    (-1.4, 2.2, 0.6, 30.0, 3), (-2.8, 0.9, -1.7, 18.0, 1), (0.4, -2.6, 2.3, 27.0, 2),
    (-0.9, -1.3, -2.9, 24.0, 1), (4.4, 2.8, -2.0, 21.0, 3), (-3.6, -2.4, 1.5, 26.0, 1),
    (1.9, 3.7, 2.9, 23.0, 1), (-4.1, 3.3, -0.3, 29.0, 2), (0.0, 0.5, 4.2, 19.0, 3),
]
CELL = np.array([20.0, 22.5, 25.0])


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def main():
    r = rz(20) @ ry(50) @ rz(110)
    three = np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]], dtype=float)
    ops = [np.eye(3), three, three @ three]
    d = np.diag(1 / CELL)
    terms = []
    for h in range(0, 6):
        for k in range(-5, 6):
            for l in range(-5, 6):
                if h == 0 and (k < 0 or (k == 0 and l <= 0)):
                    continue
                terms.append((h, k, l, 1 + (3 * h + 5 * k + 7 * l) % 11))
    hkl = np.array([t[:3] for t in terms], dtype=float)
    intensity = np.array([t[3] for t in terms], dtype=float)
    s2 = ((hkl / CELL) ** 2).sum(axis=1) / 4
    xyz = np.array([a[:3] for a in ATOMS])
    f = []
    for op in ops:
        frac = xyz @ (d @ op @ r).T
        total = np.zeros(len(terms), dtype=complex)
        for (x, y, z, b, kind), p in zip(ATOMS, frac):
            a1, b1, a2, b2, a3, b3, a4, b4, c = FORM_FACTORS[kind]
            ff = a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2) + a4 * np.exp(-b4 * s2) + c
            total += ff * np.exp(-b * s2) * np.exp(2j * np.pi * (hkl @ p))
        f.append(total)

    def t_value(t):
        value = 0.0
        for m in range(3):
            for n in range(m + 1, 3):
                x = 2 * np.pi * (hkl @ (d @ (ops[m] - ops[n]) @ t))
                value += (intensity * (f[m] * np.conj(f[n]) * np.exp(1j * x)).real).sum()
        return value

    grid = np.arange(-9.0, 9.01, 3.0)
    points = [(np.array([x, y, z]), t_value(np.array([x, y, z]))) for z in grid for y in grid for x in grid]
    points.sort(key=lambda p: -p[1])
    top = points[0][1]
    chosen = points[::len(points) // 15]
    for t, v in chosen:
        print('%8.3f%8.3f%8.3f %12.4f' % (t[0], t[1], t[2], 1000 * v / top))


if __name__ == '__main__':
    main()
