#!/usr/bin/python3
# Makes the phased fixture of the real-space rotation-function tests: two P1 crystals of the same
# search model, with structure factors (amplitude and phase) computed by gemmi from the atoms.
#   crystal A: cell 64 64 64 90 90 90, the model (centred at its centroid) moved to the centre cA;
#   crystal B: cell 70 66 74 90 90 90, the model rotated by R = Rz(40) Ry(60) Rz(100) (Eulerian
#              ZYZ (40, 60, 100), x_B = R x_model) and moved to the centre cB.
# Centres are fractional coordinates of their crystal. Resolution 20 to 5 Angstrom, one Friedel
# half (l > 0, or l = 0 and k > 0, or l = k = 0 and h > 0), records "(3I4, 3F8.2)": h, k, l, F,
# sigma (1.00), phase in degrees.
# Run: /usr/bin/python3 make_real_space_fixture.py /work/shared/data/synthetic/p212121_1mol_model.pdb
# (python3-gemmi 0.5.7); it writes real_space_a.hkl, real_space_b.hkl and real_space_truth.txt.
import math
import sys

import gemmi
import numpy as np

CELL_A = (64, 64, 64, 90, 90, 90)
CELL_B = (70, 66, 74, 90, 90, 90)
CENTRE_A = (0.25, 0.30, 0.35)
CENTRE_B = (0.60, 0.45, 0.20)
ANGLES = (40.0, 60.0, 100.0)
D_MAX, D_MIN = 20.0, 5.0


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def placed(model_path, cell, rotation, centre):
    st = gemmi.read_structure(model_path)
    st.setup_entities()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = 'P 1'
    xyz = np.array([[a.pos.x, a.pos.y, a.pos.z] for r in st[0][0] for a in r])
    centroid = xyz.mean(axis=0)
    target = np.array(st.cell.orthogonalize(gemmi.Fractional(*centre)).tolist())
    for residue in st[0][0]:
        for atom in residue:
            p = np.array([atom.pos.x, atom.pos.y, atom.pos.z]) - centroid
            q = rotation @ p + target
            atom.pos = gemmi.Position(*q)
    return st


def write(st, path):
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    cell = st.cell
    limit = [int(cell.a / D_MIN) + 1, int(cell.b / D_MIN) + 1, int(cell.c / D_MIN) + 1]
    lines = []
    for h in range(-limit[0], limit[0] + 1):
        for k in range(-limit[1], limit[1] + 1):
            for l in range(0, limit[2] + 1):
                if not (l > 0 or (l == 0 and k > 0) or (l == 0 and k == 0 and h > 0)):
                    continue
                d = cell.calculate_d([h, k, l])
                if d < D_MIN or d > D_MAX:
                    continue
                f = calc.calculate_sf_from_model(st[0], [h, k, l])
                amplitude = abs(f)
                phase = math.degrees(math.atan2(f.imag, f.real))
                lines.append('%4d%4d%4d%8.2f%8.2f%8.2f' % (h, k, l, amplitude, 1.0, phase))
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    return len(lines)


def main():
    model = sys.argv[1]
    rotation = rz(ANGLES[0]) @ ry(ANGLES[1]) @ rz(ANGLES[2])
    na = write(placed(model, CELL_A, np.eye(3), CENTRE_A), 'real_space_a.hkl')
    nb = write(placed(model, CELL_B, rotation, CENTRE_B), 'real_space_b.hkl')
    with open('real_space_truth.txt', 'w') as out:
        out.write('crystal A P1 cell %s centre %s (%d reflections)\n' % (CELL_A, CENTRE_A, na))
        out.write('crystal B P1 cell %s centre %s (%d reflections)\n' % (CELL_B, CENTRE_B, nb))
        out.write('x_B = R x_model, R = ZYZ %s\n' % (ANGLES,))
        for row in rotation:
            out.write('  R %12.8f %12.8f %12.8f\n' % tuple(row))
        rt = rotation.T
        out.write('R transposed: ZYZ (%.1f, %.1f, %.1f)\n' % (180 - ANGLES[2], ANGLES[1], 180 - ANGLES[0]))


main()
