#!/usr/bin/python3
"""Makes tfun_formulas.txt: a small hand-made translation search and its coefficient files computed
here, independently of kova (run once; the file is committed).

    /usr/bin/python3 kova/tests/data/make_tfun_formulas.py > kova/tests/data/tfun_formulas.txt

Needs python3-gemmi and numpy. Crystal B's large terms h (intensity, phase) and crystal A's terms
(l >= 0; an index with l < 0 is read as the mate of -index with its phase negated) are random; c is a
general matrix. For each large term: x = -(c^T h), m = x rounded (halves away from zero), p = m + box
offset; w = G(2 pi r |x - p|*) IB IA with G(y) = 3 (sin y - y cos y) / y^3 (1 below 0.01) and |.|*
the length of a reciprocal vector; type 1: q = p - h, value w; type 2: q = h + p, phase
phiB - 360 h.t + phiA; type 3: q = h, phase phiB + phiA - 360 p.x0. q is kept with l > 0, or l = 0
and k > 0, or k = l = 0 and h >= 0 (else -q, phase 360 - phase); equal q summed; scaled so that the
largest |value| is 1400; zeros and (0, 0, 0) dropped; records in order of l, then k, then h.
"""
import math
import random

import gemmi
import numpy as np

random.seed(20113)
CELL = (50.0, 60.0, 70.0, 80.0, 95.0, 105.0)
RADIUS = 25.0
BOX = (3, 3, 3)
T = (0.1, -0.2, 0.15)
X0 = (0.3, 0.7, -0.2)

cell = gemmi.UnitCell(*CELL)
orth = np.array(cell.orth.mat.tolist())
to_reciprocal = np.linalg.inv(orth).T  # Cartesian components of h a* + k b* + l c*

angle = math.radians(37.0)
axis = np.array([0.3, -0.5, 0.8])
axis /= np.linalg.norm(axis)
k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
rotation = np.eye(3) + math.sin(angle) * k + (1 - math.cos(angle)) * k @ k
c = np.linalg.inv(orth) @ rotation @ orth  # any matrix serves; a rotation keeps the indices near

b_terms = []
seen = set()
while len(b_terms) < 40:
    h = (random.randint(-6, 6), random.randint(-6, 6), random.randint(0, 6))
    if h in seen or h == (0, 0, 0):
        continue
    seen.add(h)
    b_terms.append((h, round(random.uniform(0.5, 3.0), 3), round(random.uniform(0, 360), 2)))
a_terms = {}
for l in range(0, 10):
    for kk in range(-10, 11):
        for h in range(-10, 11):
            if random.random() < 0.8:
                a_terms[(h, kk, l)] = (round(random.uniform(-2.0, 5.0), 3), round(random.uniform(0, 360), 2))


def look_up(p):
    if p[2] < 0:
        value, phase = a_terms.get((-p[0], -p[1], -p[2]), (0.0, 0.0))
        return value, -phase
    return a_terms.get(tuple(p), (0.0, 0.0))


def nearest(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def coefficients(kind):
    sums = {}
    for h, ib, phase_b in b_terms:
        x = -(c.T @ np.array(h, dtype=float))
        m = [nearest(v) for v in x]
        for j1 in range(BOX[0]):
            for j2 in range(BOX[1]):
                for j3 in range(BOX[2]):
                    p = (m[0] + j1 - BOX[0] // 2, m[1] + j2 - BOX[1] // 2, m[2] + j3 - BOX[2] // 2)
                    ia, phase_a = look_up(p)
                    if ia == 0:
                        continue
                    d = x - np.array(p, dtype=float)
                    y = 2 * math.pi * RADIUS * np.linalg.norm(to_reciprocal @ d)
                    g = 1.0 if y < 0.01 else 3 * (math.sin(y) - y * math.cos(y)) / y ** 3
                    w = g * ib * ia
                    if kind == 1:
                        q, phi = tuple(p[i] - h[i] for i in range(3)), 0.0
                    elif kind == 2:
                        q = tuple(h[i] + p[i] for i in range(3))
                        phi = (phase_b - 360 * sum(h[i] * T[i] for i in range(3)) + phase_a) % 360
                    else:
                        q = h
                        phi = (phase_b + phase_a - 360 * sum(p[i] * X0[i] for i in range(3))) % 360
                    if q[2] < 0 or (q[2] == 0 and q[1] < 0) or (q[2] == 0 and q[1] == 0 and q[0] < 0):
                        q = tuple(-v for v in q)
                        phi = 360 - phi
                    value = complex(w, 0) if kind == 1 else w * complex(math.cos(math.radians(phi)),
                                                                        math.sin(math.radians(phi)))
                    sums[q] = sums.get(q, 0) + value
    largest = max(abs(v.real) if kind == 1 else abs(v) for v in sums.values())
    records = []
    for q in sorted(sums, key=lambda q: (q[2], q[1], q[0])):
        v = sums[q] * 1400 / largest
        if q == (0, 0, 0) or v == 0:
            continue
        if kind == 1:
            records.append((q, abs(v.real), 0.0 if v.real >= 0 else 180.0))
        else:
            records.append((q, abs(v), math.degrees(math.atan2(v.imag, v.real)) % 360))
    return records


print('cell %g %g %g %g %g %g' % CELL)
print('radius %g' % RADIUS)
print('boxs %d %d %d' % BOX)
print('c ' + ' '.join('%.9f' % v for v in c.T.flatten()))  # column by column
print('t %g %g %g' % T)
print('x0 %g %g %g' % X0)
print('b %d' % len(b_terms))
for h, ib, phase in b_terms:
    print('%d %d %d %.3f %.2f' % (h + (ib, phase)))
print('a %d' % len(a_terms))
for h, (ia, phase) in sorted(a_terms.items()):
    print('%d %d %d %.3f %.2f' % (h + (ia, phase)))
for kind in (1, 2, 3):
    records = coefficients(kind)
    print('expect %d %d' % (kind, len(records)))
    for q, f, phi in records:
        print('%d %d %d %.4f %.4f' % (q + (f, phi)))
