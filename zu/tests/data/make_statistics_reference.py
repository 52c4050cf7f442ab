#!/usr/bin/env python3
"""Agreement statistics of FUNC SFCA by resolution shell and index parity, computed independently
with numpy from the file zu writes with observed data (h, k, l, Fobs, Fcalc, phase in
(3i4,3f8.2)): shells of equal reciprocal volume between the RESO limits, the classes all, OOO,
OOE, OEO, EOO, OEE, EOE, EEO, EEE (O: odd index), CC on F and I, scales sum Fo / sum Fc and
sum Io / sum Ic, R factors with the common scales (the class "all" of the same bin) and with
the class's own.

Made 1cbs_statistics_reference.txt from the 1CBS model at its true position against the real
data (zu/tests/programs/sfca_known_1cbs.com, which writes fcalc.dat):
    python3 make_statistics_reference.py fcalc.dat 45.65 47.56 77.61 8 3 > 1cbs_statistics_reference.txt
Output: per class its name, then rows count, avg Fo, avg Fc, CC(F), CC(I), R(F) and R(I) at the
common scale, Scale(F), R(F), Scale(I), R(I) at the own scale; 11 values each (shells 1..10, total).
"""
import sys
import numpy as np

name = sys.argv[1]
a, b, c, dmax, dmin = (float(x) for x in sys.argv[2:7])
rows = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:20]), float(l[20:28])) for l in open(name)]
hkl = np.array([r[:3] for r in rows])
fo = np.array([r[3] for r in rows])
fc = np.array([r[4] for r in rows])
s2 = (hkl[:, 0] / a) ** 2 + (hkl[:, 1] / b) ** 2 + (hkl[:, 2] / c) ** 2  # orthorhombic 1/d^2
inner, outer = dmax ** -3, dmin ** -3
limits = (inner + np.arange(1, 11) * (outer - inner) / 10) ** (2.0 / 3.0)
limits[-1] += 1e-6
shell = np.searchsorted(limits, s2)  # 0-based: first limit at or above s2
odd = hkl % 2 != 0
names = ["all", "OOO", "OOE", "OEO", "EOO", "OEE", "EOE", "EEO", "EEE"]
parity = {n: np.all(odd == np.array([ch == "O" for ch in n]), axis=1) for n in names[1:]}
parity["all"] = np.ones(len(rows), bool)
io, ic = fo ** 2, fc ** 2


def bins(mask):
    return [mask & (shell == j) for j in range(10)] + [mask]


def cc(x, y):
    n = len(x)
    if n == 0:
        return 0.0
    v = (np.sum(x * x) - np.sum(x) ** 2 / n) * (np.sum(y * y) - np.sum(y) ** 2 / n)
    return 100 * (np.sum(x * y) - np.sum(x) * np.sum(y) / n) / np.sqrt(v) if v > 0.001 else 0.0


def scales(m):
    return (fo[m].sum() / fc[m].sum(), io[m].sum() / ic[m].sum()) if m.any() else (0.0, 0.0)


def r(m, kf, ki):
    if not m.any():
        return 0.0, 0.0
    return (100 * np.abs(fo[m] - kf * fc[m]).sum() / fo[m].sum(), 50 * np.abs(io[m] - ki * ic[m]).sum() / io[m].sum())


common = [scales(m) for m in bins(parity["all"])]
for n in names:
    ms = bins(parity[n])
    if not ms[-1].any():
        continue
    own = [scales(m) for m in ms]
    table = {
        "count": [m.sum() for m in ms],
        "avg_fo": [fo[m].mean() if m.any() else 0.0 for m in ms],
        "avg_fc": [fc[m].mean() if m.any() else 0.0 for m in ms],
        "cc_f": [cc(fo[m], fc[m]) for m in ms],
        "cc_i": [cc(io[m], ic[m]) for m in ms],
        "r_f_common": [r(m, *common[j])[0] for j, m in enumerate(ms)],
        "r_i_common": [r(m, *common[j])[1] for j, m in enumerate(ms)],
        "scale_f": [s[0] for s in own],
        "r_f": [r(m, *own[j])[0] for j, m in enumerate(ms)],
        "scale_i": [s[1] for s in own],
        "r_i": [r(m, *own[j])[1] for j, m in enumerate(ms)],
    }
    print(n)
    for key, values in table.items():
        print(key, " ".join("%.6f" % v for v in values))
