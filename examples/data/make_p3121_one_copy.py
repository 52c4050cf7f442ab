#!/usr/bin/python3
"""Makes p3121_one_copy.hkl, p3121_one_copy_model.pdb and test_model_box70.hkl, the small crystal
that packs of docs/placement-advice.md (run once; the files are committed).

One copy of the 30-residue test model (test_model.pdb, centroid at the origin) in a P3121 crystal
of cell 48 48 56 90 90 120, x_crystal = R x_model + T, R the Euler angles ZYZ (284, 124, 221) and
T the orthogonal image (a along X, c* along Z) of the fractional centroid (0.81, 0.08, 0.03).
p3121_one_copy_model.pdb holds the placed copy (chain A) with the crystal's CRYST1 record, to
0.001 Angstrom; the amplitudes are computed from the unrounded positions with gemmi's form
factors. The test PlacementAdvice.TheCrystalsAmplitudesAreThoseOfTheirModelFiles checks that zu's
FUNC SFCA on the model file gives the shipped amplitudes and that the file holds this construction.
p3121_one_copy.hkl holds |F| of the crystal (the copy and its symmetry mates), 10 to 3.5 Angstrom;
test_model_box70.hkl holds |F| of the model alone, unturned at the origin of a P1 box of 70
Angstrom (the model's extent, 45.6 Angstrom, plus a radius of integration of 18 and a margin), 10
to 3.5 Angstrom, one of each Friedel pair. Both leave out reflections with F below 1 and are
written as h k l F sigma in (3I4, 2F8.2), sigma = 0.05 F + 1. The script also prints the closest
approach of two atoms of the copy and its symmetry mates (2.59 Angstrom; C-alpha atoms 4.88
Angstrom), so that the crystal packs.

Run from the project's top folder with python3-gemmi and numpy installed:
    /usr/bin/python3 examples/data/make_p3121_one_copy.py
"""
import math
import os

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = (48, 48, 56, 90, 90, 120)
GROUP = 'P 31 2 1'
ANGLES, CENTROID = (284, 124, 221), (0.81, 0.08, 0.03)
BOX = 70
DMAX, DMIN = 10.0, 3.5


def euler_zyz(a, b, c):
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        t = math.radians(t)
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    return rz(a) @ ry(b) @ rz(c)


def closest_approach(cell, group, fractions):
    """The shortest distance between an atom of the copy and an atom of a symmetry mate (Angstrom)."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    shifts = np.array([(x, y, z) for x in (-2, -1, 0, 1, 2) for y in (-2, -1, 0, 1, 2) for z in (-2, -1, 0, 1, 2)])
    best = float('inf')
    for number, op in enumerate(group.operations()):
        image = fractions @ (np.array(op.rot) / op.DEN).T + np.array(op.tran) / op.DEN
        for shift in shifts:
            if number == 0 and not shift.any():
                continue
            difference = (image + shift)[None, :, :] - fractions[:, None, :]
            best = min(best, np.sqrt(((difference @ orth.T) ** 2).sum(axis=-1)).min())
    return best


def structure(cell, group, atoms, residues, positions):
    """A one-chain structure of the atoms (in their residues) at the positions, its cell's images set up."""
    result = gemmi.Structure()
    result.cell = cell
    result.spacegroup_hm = group.hm
    model = gemmi.Model('1')
    chain = gemmi.Chain('A')
    for atom, residue, position in zip(atoms, residues, positions):
        if len(chain) == 0 or chain[len(chain) - 1].seqid != residue.seqid:
            kept = gemmi.Residue()
            kept.name, kept.seqid, kept.entity_type = residue.name, residue.seqid, residue.entity_type
            chain.add_residue(kept)
        copy = gemmi.Atom()
        copy.name, copy.element, copy.b_iso, copy.occ = atom.name, atom.element, atom.b_iso, 1.0
        copy.pos = gemmi.Position(*position)
        chain[len(chain) - 1].add_atom(copy)
    model.add_chain(chain)
    result.add_model(model)
    result.setup_entities()
    # The calculator sums over the cell's images: without them it would see one asymmetric unit.
    result.setup_cell_images()
    return result


def write_amplitudes(name, crystal, group):
    calculator = gemmi.StructureFactorCalculatorX(crystal.cell)
    written = 0
    with open(os.path.join(HERE, name), 'w') as out:
        for h, k, l in gemmi.make_miller_array(crystal.cell, group, DMIN, DMAX):
            f = abs(calculator.calculate_sf_from_model(crystal[0], [int(h), int(k), int(l)]))
            if f < 1.0:
                continue
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, f, 0.05 * f + 1.0))
            written += 1
    print('%s: %d reflections written' % (name, written))


def main():
    source = gemmi.read_structure(os.path.join(HERE, 'test_model.pdb'))
    atoms = [atom for residue in source[0][0] for atom in residue]
    residues = [residue for residue in source[0][0] for atom in residue]
    xyz = np.array([[a.pos.x, a.pos.y, a.pos.z] for a in atoms])

    cell, group = gemmi.UnitCell(*CELL), gemmi.SpaceGroup(GROUP)
    centre = np.array(cell.orthogonalize(gemmi.Fractional(*CENTROID)).tolist())
    placed = (euler_zyz(*ANGLES) @ xyz.T).T + centre
    crystal = structure(cell, group, atoms, residues, placed)
    assert len(crystal.cell.images) == 5
    # The placed copy as a coordinate file (to 0.001 Angstrom); the amplitudes below are computed
    # from the unrounded positions.
    crystal.write_pdb(os.path.join(HERE, 'p3121_one_copy_model.pdb'), seqres_records=False,
                      ssbond_records=False, link_records=False, cispep_records=False, numbered_ter=False)

    fractions = placed @ np.array(cell.fractionalization_matrix.tolist()).T
    alpha = np.array([a.name == 'CA' for a in atoms])
    print('closest approach %.2f A, C-alpha atoms %.2f A' % (
        closest_approach(cell, group, fractions), closest_approach(cell, group, fractions[alpha])))
    write_amplitudes('p3121_one_copy.hkl', crystal, group)

    p1 = gemmi.SpaceGroup('P 1')
    box = structure(gemmi.UnitCell(BOX, BOX, BOX, 90, 90, 90), p1, atoms, residues, xyz)
    write_amplitudes('test_model_box70.hkl', box, p1)


main()
