#!/usr/bin/python3
# Writes rotation_matrices.txt: matrices of the four angle conventions computed independently with
# SciPy (Debian package python3-scipy). Run from this folder:
#     /usr/bin/python3 make_rotation_matrices.py > rotation_matrices.txt
# Eulerian "ZYZ" and "ZXZ" are SciPy's intrinsic rotations 'ZYZ' and 'ZXZ' (R = Rz(t1) A(t2) Rz(t3));
# polar "XZK" and "XYK" are rotation vectors kappa * l with l = (sin psi cos phi, sin psi sin phi,
# cos psi) and l = (sin psi cos phi, cos psi, -sin psi sin phi).
import numpy as np
from scipy.spatial.transform import Rotation

fixed = [
    (0, 0, 0), (10, 20, 30), (200, 170, 350), (40, 180, 10), (300, 90, 45), (90, 90, 90),
    (0, 90, 180), (90, 90, 180), (0, 180, 90), (45, 60, 120), (0, 0, 3), (123.4, 0.5, 179.5),
    (-30, 45, -60), (359.9, 179.9, 0.1), (270, 135, 175),
]
rng = np.random.default_rng(20240603)
random = [tuple(np.round(rng.uniform([0, 0, 0], [360, 180, 360]), 3)) for _ in range(20)]


def polar_axis(convention, phi, psi):
    f, s = np.radians(phi), np.radians(psi)
    if convention == "XZK":
        return np.array([np.sin(s) * np.cos(f), np.sin(s) * np.sin(f), np.cos(s)])
    return np.array([np.sin(s) * np.cos(f), np.cos(s), -np.sin(s) * np.sin(f)])


print("# convention, three angles (degrees), the matrix row by row; made by make_rotation_matrices.py")
for convention in ("ZYZ", "ZXZ", "XZK", "XYK"):
    for angles in fixed + random:
        a = [float(x) for x in angles]
        if convention in ("ZYZ", "ZXZ"):
            r = Rotation.from_euler(convention, a, degrees=True).as_matrix()
        else:
            r = Rotation.from_rotvec(np.radians(a[2]) * polar_axis(convention, a[0], a[1])).as_matrix()
        print(convention, " ".join(f"{x:.4f}" for x in a), " ".join(f"{x:.9f}" for x in r.flatten()))
