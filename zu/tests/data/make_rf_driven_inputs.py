"""Inputs of the rotation-function-driven search tests on the P212121 crystal of one molecule
(p212121_1mol: the model turned by ZYZ (20, 50, 110) and moved by T = (7.8, 14.7, 25.6) A).

    /usr/bin/python3 make_rf_driven_inputs.py

writes rf_planted.map (a cross-rotation map with three planted peaks, the highest at the true
angles) and rf_models.pdb (a REMARK, a decoy model and the true model, in crystal orthogonal
Angstrom). Only numpy; the rotation is built here from its three axis rotations.
"""
import numpy as np


def rz(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def zyz(a, b, c):
    return rz(a) @ ry(b) @ rz(c)


def planted_map():
    starts, step, n = (0.0, 0.0, 60.0), 10.0, 10
    peaks = {(20, 50, 110): 900, (70, 20, 80): 700, (0, 80, 140): 650}
    rng = np.random.default_rng(24)
    out = [" Three planted peaks", " Cross-rotation Search", " Euler Angles", " ZYZ Convention",
           " AXABZ  Orthogonalization"]
    for a in range(3):
        out.append(" Angle%2d  %9.4f%9.4f%9.4f%6d" % (a + 1, starts[a], starts[a] + step * (n - 1), step, n))
    out += ["   1000  A crystal reflections", "    100  Large terms", " Radius     25.000", " Stop"]
    for k in range(n):
        out += ["", "", "  Section (in Angle 3) = %4d (with Angle 1 across and Angle 2 down the page)" % (k + 1), ""]
        for j in range(n):
            row = " %5d" % (j + 1)
            for i in range(n):
                angles = (int(starts[0] + step * i), int(starts[1] + step * j), int(starts[2] + step * k))
                row += "%4d" % peaks.get(angles, int(rng.integers(0, 60)))
            out.append(row)
    return "\n".join(out) + "\n"


def models():
    lines = open("p212121_1mol_model.pdb").read().splitlines()
    atoms = [l for l in lines if l.startswith("ATOM") or l.startswith("HETATM")]
    xyz = np.array([[float(l[30:38]), float(l[38:46]), float(l[46:54])] for l in atoms])
    out = ["REMARK   refined models: a decoy, then the true placement"]
    for rotation, shift in ((zyz(80, 30, 200), np.array([20.0, 30.0, 10.0])),
                            (zyz(20, 50, 110), np.array([7.8, 14.7, 25.6]))):
        moved = xyz @ rotation.T + shift
        for line, x in zip(atoms, moved):
            out.append(line[:30] + "%8.3f%8.3f%8.3f" % tuple(x) + line[54:])
        out.append("TER")
    out.append("END")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    open("rf_planted.map", "w").write(planted_map())
    open("rf_models.pdb", "w").write(models())
