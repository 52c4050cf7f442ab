#!/usr/bin/python3
"""Makes the pentamer crystal of the whole-chain benchmark (bench/whole-chain); run once, the files
are committed.

The search model is the first 740 atoms (residues 1 to 93) of examples/data/1cbs_search_model.pdb.
Five copies of it make a pentamer: copy n (n = 0 to 4) is the model moved 32 Angstrom along x and
turned by 72 n degrees about z, so the five-fold axis is the model frame's z axis. The pentamer is
turned by the Euler angles ZYZ (281, 42, 184) and its five-fold axis put through the fractional
position (0.15, 0.78, 0.36) of a P3121 crystal (group 152) of cell 105.7 105.7 171.6 90 90 120,
x_crystal = R x_model + T with a along X and c* along Z.

The observed amplitudes are |F| of that crystal as written to crystal_model.pdb: the five copies
and all their symmetry images (six operators), 8 to 3.5 Angstrom, reflections with F below 1 left
out, sigma = 0.05 F + 1, written as h k l F sigma in (3I4, 2F8.2). The form factors are those
kova and zu use (carbon as its valence-state entry of the tables), so that zu's FUNC SFCA on
crystal_model.pdb gives every amplitude to within 0.03 (ctest -L bench_data). The script prints the closest approach of two atoms of
different copies (3.31 Angstrom; C-alpha atoms 8.57) and of an atom and a symmetry mate or lattice
translate of any copy (3.98 Angstrom; C-alpha atoms 7.00), so that the crystal packs.

Run from the project's top folder with python3-gemmi and numpy installed:
    /usr/bin/python3 bench/data/pentamer/make_pentamer.py
It writes, beside itself, search_model.pdb (the search model), crystal_model.pdb (the five placed
copies, chains A to E, with the crystal's CRYST1 record, from which anyone can compute the data
again) and crystal_fobs.hkl (the observed amplitudes).
"""
import math
import os

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..', '..', '..', 'examples', 'data', '1cbs_search_model.pdb')
ATOMS = 740
CELL = (105.7, 105.7, 171.6, 90, 90, 120)
GROUP = 'P 31 2 1'
RADIUS = 32.0
TURN = (281, 42, 184)
AXIS_AT = (0.15, 0.78, 0.36)
# The four-Gaussian form factors kova and zu give these atoms (International Tables Vol. C,
# Table 6.1.1.4, to four figures; carbon as its valence-state entry): a1 to a4, b1 to b4, c.
FORM_FACTORS = {
    'C': [2.261, 1.562, 1.051, 0.839, 22.69, 0.657, 9.756, 55.59, 0.287],
    'N': [12.21, 3.132, 2.012, 1.166, 0.006, 9.893, 29.0, 0.583, -11.53],
    'O': [3.048, 2.287, 1.546, 0.867, 13.28, 5.701, 0.324, 32.91, 0.251],
    'S': [6.905, 5.203, 1.438, 1.586, 1.468, 22.22, 0.254, 56.17, 0.867],
}


def euler_zyz(a, b, c):
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        t = math.radians(t)
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    return rz(a) @ ry(b) @ rz(c)


def closest_approach(cell, group, copies):
    """The shortest distance (Angstrom) between atoms of two different copies of the asymmetric
    unit, and between an atom and any symmetry mate or lattice translate of a copy."""
    orth = np.array(cell.orthogonalization_matrix.tolist())
    images = []
    for number, fractions in enumerate(copies):
        for index, op in enumerate(group.operations()):
            image = fractions @ (np.array(op.rot) / op.DEN).T + np.array(op.tran) / op.DEN
            images.append((number, index, image))
    shifts = np.array([(x, y, z) for x in (-1, 0, 1) for y in (-1, 0, 1) for z in (-1, 0, 1)])
    between, to_mates = float('inf'), float('inf')
    for number, fractions in enumerate(copies):
        centre = fractions.mean(axis=0)
        for other, index, image in images:
            offset = np.floor(image.mean(axis=0) - centre + 0.5)
            for shift in shifts - offset:
                is_mate = index != 0 or shift.any()
                if other == number and not is_mate:
                    continue
                moved = image + shift
                if np.linalg.norm((moved.mean(axis=0) - centre) @ orth.T) > 80.0:
                    continue
                difference = moved[None, :, :] - fractions[:, None, :]
                d = np.sqrt(((difference @ orth.T) ** 2).sum(axis=-1)).min()
                if is_mate:
                    to_mates = min(to_mates, d)
                else:
                    between = min(between, d)
    return between, to_mates


def main():
    source = gemmi.read_structure(SOURCE)
    atoms = [atom for residue in source[0]['A'] for atom in residue][:ATOMS]
    residues = [residue for residue in source[0]['A'] for atom in residue][:ATOMS]

    # The search model's file: the source's header lines and its first ATOMS atom records.
    with open(SOURCE) as source_file, open(os.path.join(HERE, 'search_model.pdb'), 'w') as out:
        written = 0
        for line in source_file:
            is_atom = line.startswith(('ATOM', 'HETATM'))
            if is_atom and written >= ATOMS:
                continue
            if is_atom or line.startswith(('REMARK', 'CRYST1')):
                out.write(line)
                written += is_atom
        out.write('END\n')

    positions = np.array([[a.pos.x, a.pos.y, a.pos.z] for a in atoms])
    placing = gemmi.Structure()
    placing.cell = gemmi.UnitCell(*CELL)
    placing.spacegroup_hm = gemmi.SpaceGroup(GROUP).hm
    turn = euler_zyz(*TURN)
    centre = np.array(placing.cell.orthogonalize(gemmi.Fractional(*AXIS_AT)).tolist())
    pentamer = gemmi.Model('1')
    for copy in range(5):
        fold = euler_zyz(72 * copy, 0, 0)
        moved = (turn @ (fold @ (positions + np.array([RADIUS, 0, 0])).T)).T + centre
        chain = gemmi.Chain('ABCDE'[copy])
        for atom, residue, xyz in zip(atoms, residues, moved):
            if len(chain) == 0 or chain[len(chain) - 1].seqid != residue.seqid:
                kept = gemmi.Residue()
                kept.name, kept.seqid, kept.entity_type = residue.name, residue.seqid, residue.entity_type
                chain.add_residue(kept)
            placed_atom = gemmi.Atom()
            placed_atom.name, placed_atom.element = atom.name, atom.element
            placed_atom.b_iso, placed_atom.occ = atom.b_iso, 1.0
            placed_atom.pos = gemmi.Position(*xyz)
            chain[len(chain) - 1].add_atom(placed_atom)
        pentamer.add_chain(chain)
    placing.add_model(pentamer)
    placing.setup_entities()
    model_file = os.path.join(HERE, 'crystal_model.pdb')
    placing.write_pdb(model_file, seqres_records=False, ssbond_records=False, link_records=False,
                      cispep_records=False, numbered_ter=False)

    # Everything below is computed from the file as written: coordinates to 0.001 Angstrom move
    # an amplitude by up to about 1, far beyond the two decimals of the data.
    crystal = gemmi.read_structure(model_file)
    # The calculator sums over the cell's images: without them it would see one asymmetric unit.
    crystal.setup_cell_images()
    assert len(crystal.cell.images) == 5

    group = gemmi.SpaceGroup(GROUP)
    fractions = [np.array([crystal.cell.fractionalize(a.pos).tolist() for r in chain for a in r])
                 for chain in crystal[0]]
    alpha = np.array([a.name == 'CA' for a in atoms])
    print('closest approach between copies %.2f A, to symmetry mates %.2f A' %
          closest_approach(crystal.cell, group, fractions))
    print('C-alpha atoms: between copies %.2f A, to symmetry mates %.2f A' %
          closest_approach(crystal.cell, group, [f[alpha] for f in fractions]))

    for element, coefficients in FORM_FACTORS.items():
        gemmi.Element(element).it92.set_coefs(coefficients)
    assert {a.element.name for a in atoms} <= set(FORM_FACTORS)
    calculator = gemmi.StructureFactorCalculatorX(crystal.cell)
    written = 0
    with open(os.path.join(HERE, 'crystal_fobs.hkl'), 'w') as out:
        for h, k, l in gemmi.make_miller_array(crystal.cell, group, 3.5, 8.0):
            f = abs(calculator.calculate_sf_from_model(crystal[0], [int(h), int(k), int(l)]))
            if f < 1.0:
                continue
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, f, 0.05 * f + 1.0))
            written += 1
    print('%d reflections written' % written)


main()
