# Sums a coefficient file (h, k, l, |C|, phase in degrees; format (3i4,2f8.2); one half of
# reciprocal space, the Friedel mates implied) in P1 on a grid of n1 x n2 x n3 points,
# rho(x) = sum over the file of 2 |C| cos(phase - 2 pi h.x), and prints the highest point as
# fractions. Independent of zu: numpy only.
# Run: /usr/bin/python3 sum_coefficients_p1.py FILE n1 n2 n3
import sys
import numpy as np

name, n = sys.argv[1], [int(v) for v in sys.argv[2:5]]
rows = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:20]), float(l[20:28])) for l in open(name)]
hkl = np.array([r[:3] for r in rows], dtype=float)
c = np.array([r[3] for r in rows]) * np.exp(1j * np.radians([r[4] for r in rows]))
axes = [np.arange(m) / m for m in n]
x, y, z = np.meshgrid(*axes, indexing='ij')
points = np.stack([x.ravel(), y.ravel(), z.ravel()])
rho = np.zeros(points.shape[1])
for start in range(0, len(c), 200):
    phase = 2 * np.pi * hkl[start:start + 200] @ points
    rho += 2 * np.real(c[start:start + 200, None] * np.exp(-1j * phase)).sum(axis=0)
best = int(np.argmax(rho))
print('highest point %.4f %.4f %.4f' % tuple(points[:, best]))
