#!/usr/bin/python3
"""Makes p3121_two_copies.hkl and p3121_two_copies_model.pdb, the two-copy crystal of
docs/placement-advice.md (run once; the files are committed).

Two copies of the 1CBS search model (1cbs_search_model.pdb, centroid at the origin) in a P3121
crystal of cell 78 78 132 90 90 120, x_crystal = R x_model + T, R the Euler angles ZYZ and T the
orthogonal image (a along X, c* along Z) of the fractional centroid:
    copy 1: ZYZ (42, 63, 152), centroid (0.22, 0.89, 0.05)
    copy 2: ZYZ (117, 37, 258), centroid (0.16, 0.66, 0.53)
The observed amplitudes are |F| of the crystal (both copies and their symmetry mates), 8 to 3.5
Angstrom, reflections with F below 1 left out, sigma = 0.05 F + 1, written as h k l F sigma in
(3I4, 2F8.2). The script also prints the closest approach of two atoms of different copies or
symmetry mates (2.70 Angstrom; C-alpha atoms 6.61 Angstrom), so that the crystal packs.
p3121_two_copies_model.pdb holds the two placed copies (chains A and B, the residues and atoms of
the search model) with the crystal's CRYST1 record, to 0.001 Angstrom; the amplitudes are
computed from the unrounded positions with gemmi's form factors. The test
PlacementAdvice.TheCrystalsAmplitudesAreThoseOfTheirModelFiles checks that zu's FUNC SFCA on the
model file gives the shipped amplitudes and that the file holds the construction above.

Run from the project's top folder with python3-gemmi and numpy installed:
    /usr/bin/python3 examples/data/make_p3121_two_copies.py
"""
import math
import os

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = (78, 78, 132, 90, 90, 120)
GROUP = 'P 31 2 1'
COPIES = [((42, 63, 152), (0.22, 0.89, 0.05)), ((117, 37, 258), (0.16, 0.66, 0.53))]


def euler_zyz(a, b, c):
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        t = math.radians(t)
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    return rz(a) @ ry(b) @ rz(c)


def closest_approach(cell, group, copies):
    """The shortest distance between atoms of two different copies or symmetry mates (Angstrom)."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    images = []
    for fractions in copies:
        for op in group.operations():
            images.append(fractions @ (np.array(op.rot) / op.DEN).T + np.array(op.tran) / op.DEN)
    shifts = np.array([(x, y, z) for x in (-1, 0, 1) for y in (-1, 0, 1) for z in (-1, 0, 1)])
    centres = [image.mean(axis=0) for image in images]
    best = float('inf')
    for i in range(len(images)):
        for j in range(i, len(images)):
            between = centres[j] - centres[i]
            for shift in shifts - np.floor(between + 0.5):
                if i == j and not shift.any():
                    continue
                if np.linalg.norm((between + shift) @ orth.T) > 60.0:
                    continue
                difference = (images[j] + shift)[None, :, :] - images[i][:, None, :]
                best = min(best, np.sqrt(((difference @ orth.T) ** 2).sum(axis=-1)).min())
    return best


def main():
    source = gemmi.read_structure(os.path.join(HERE, '1cbs_search_model.pdb'))
    atoms = [atom for residue in source[0][0] for atom in residue]
    residues = [residue for residue in source[0][0] for atom in residue]
    xyz = np.array([[a.pos.x, a.pos.y, a.pos.z] for a in atoms])

    crystal = gemmi.Structure()
    crystal.cell = gemmi.UnitCell(*CELL)
    crystal.spacegroup_hm = gemmi.SpaceGroup(GROUP).hm
    model = gemmi.Model('1')
    placed = []
    for number, (angles, centroid) in enumerate(COPIES):
        centre = np.array(crystal.cell.orthogonalize(gemmi.Fractional(*centroid)).tolist())
        moved = (euler_zyz(*angles) @ xyz.T).T + centre
        placed.append(moved)
        chain = gemmi.Chain('AB'[number])
        for atom, residue, position in zip(atoms, residues, moved):
            if len(chain) == 0 or chain[len(chain) - 1].seqid != residue.seqid:
                kept = gemmi.Residue()
                kept.name, kept.seqid, kept.entity_type = residue.name, residue.seqid, residue.entity_type
                chain.add_residue(kept)
            copy = gemmi.Atom()
            copy.name, copy.element, copy.b_iso, copy.occ = atom.name, atom.element, atom.b_iso, 1.0
            copy.pos = gemmi.Position(*position)
            chain[len(chain) - 1].add_atom(copy)
        model.add_chain(chain)
    crystal.add_model(model)
    crystal.setup_entities()
    # The placed copies as a coordinate file (to 0.001 Angstrom); the amplitudes below are
    # computed from the unrounded positions.
    crystal.write_pdb(os.path.join(HERE, 'p3121_two_copies_model.pdb'), seqres_records=False,
                      ssbond_records=False, link_records=False, cispep_records=False, numbered_ter=False)
    # The calculator sums over the cell's images: without them it would see one asymmetric unit.
    crystal.setup_cell_images()
    assert len(crystal.cell.images) == 5

    fractionalise = np.array(crystal.cell.fractionalization_matrix.tolist())
    group = gemmi.SpaceGroup(GROUP)
    every_atom = [moved @ fractionalise.T for moved in placed]
    alpha = [a.name == 'CA' for a in atoms]
    print('closest approach %.2f A, C-alpha atoms %.2f A' % (
        closest_approach(crystal.cell, group, every_atom),
        closest_approach(crystal.cell, group, [f[alpha] for f in every_atom])))

    calculator = gemmi.StructureFactorCalculatorX(crystal.cell)
    written = 0
    with open(os.path.join(HERE, 'p3121_two_copies.hkl'), 'w') as out:
        for h, k, l in gemmi.make_miller_array(crystal.cell, group, 3.5, 8.0):
            f = abs(calculator.calculate_sf_from_model(crystal[0], [int(h), int(k), int(l)]))
            if f < 1.0:
                continue
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, f, 0.05 * f + 1.0))
            written += 1
    print('%d reflections written' % written)


main()
