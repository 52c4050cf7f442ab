# Expected popc.dat lines for the three-reflection P21 fixture of fourier_translation_test.cpp:
# C = I F1 conj(F2) at h (R2 - R1), and with a fixed part also I Ft conj(Fi) at h Ri, each index
# turned into the half space (l > 0; l = 0, k > 0; l = k = 0, h >= 0) with the conjugate, merged by
# index, scaled to a largest amplitude of 1400, (0, 0, 0) left out, ordered by l, k, h.
# PHAS divides each product by its modulus before the intensity weight.
# Run: /usr/bin/python3 make_fourier_coefficient_fixture.py
import numpy as np

R = [np.eye(3, dtype=int), np.diag([-1, 1, -1])]
entries = [  # hkl, I, F1, F2, Ft
    ((1, 2, 3), 2.0, 3 + 1j, 1 - 2j, 0.5 + 0.5j),
    ((0, 3, 0), 1.0, 2 + 0j, 0 + 1j, 1 + 0j),
    ((-2, 1, 1), 3.0, -1 + 1j, 2 + 2j, 0 - 1j),
]

def fold(h, c):
    h = list(h)
    if h[2] < 0 or (h[2] == 0 and h[1] < 0) or (h[2] == 0 and h[1] == 0 and h[0] < 0):
        return tuple(-v for v in h), np.conj(c)
    return tuple(h), c

for fixed in (False, True):
    for phas in (False, True):
        sums = {}
        for h, i, f1, f2, ft in entries:
            f = [f1, f2]
            for a in range(2):
                for b in range(a + 1, 2):
                    c = f[a] * np.conj(f[b])
                    if phas:
                        c = c / abs(c) if abs(c) > 0 else 0j
                    k, v = fold(np.array(h) @ (R[b] - R[a]), i * c)
                    sums[k] = sums.get(k, 0j) + v
                if fixed:
                    c = ft * np.conj(f[a])
                    if phas:
                        c = c / abs(c) if abs(c) > 0 else 0j
                    k, v = fold(np.array(h) @ R[a], i * c)
                    sums[k] = sums.get(k, 0j) + v
        scale = 1400 / max(abs(v) for v in sums.values())
        print('fixed', fixed, 'phas', phas)
        for k in sorted(sums, key=lambda t: (t[2], t[1], t[0])):
            v = sums[k] * scale
            if k == (0, 0, 0) or abs(v) == 0:
                continue
            print('"%4d%4d%4d%8.2f%8.2f",' % (k[0], k[1], k[2], abs(v), np.degrees(np.angle(v)) % 360))

# P212121 (operators x,y,z; -x,-y,z; x,-y,-z; -x,y,-z as rotations) with the symmetry-molecule
# list (1, 3) and a fixed part: the pair (1, 3) and the fixed terms of copies 1 and 3 only.
R4 = [np.eye(3, dtype=int), np.diag([-1, -1, 1]), np.diag([1, -1, -1]), np.diag([-1, 1, -1])]
copies = [  # F1..F4 of each entry of `entries`
    (3 + 1j, 1 - 2j, 2 + 2j, -1 + 0.5j),
    (2 + 0j, 0 + 1j, 1 - 1j, 0.5 + 0.5j),
    (-1 + 1j, 2 + 2j, 1 + 3j, 2 - 1j),
]
sums = {}
for (h, i, _, _, ft), f in zip(entries, copies):
    for a, b in ((0, 2),):
        k, v = fold(np.array(h) @ (R4[b] - R4[a]), i * f[a] * np.conj(f[b]))
        sums[k] = sums.get(k, 0j) + v
    for a in (0, 2):
        k, v = fold(np.array(h) @ R4[a], i * ft * np.conj(f[a]))
        sums[k] = sums.get(k, 0j) + v
scale = 1400 / max(abs(v) for v in sums.values())
print('P212121, list 1 3, fixed')
for k in sorted(sums, key=lambda t: (t[2], t[1], t[0])):
    v = sums[k] * scale
    if k == (0, 0, 0) or abs(v) == 0:
        continue
    print('"%4d%4d%4d%8.2f%8.2f",' % (k[0], k[1], k[2], abs(v), np.degrees(np.angle(v)) % 360))
