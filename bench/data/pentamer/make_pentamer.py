#!/usr/bin/python3
"""Makes the pentamer-size crystal of the whole-chain benchmark (bench/whole-chain).

The search model is the first 740 atoms (residues 1 to 93) of examples/data/1cbs_search_model.pdb.
Five copies of it, related by a five-fold axis 24 Angstrom away from their centres, make a
pentamer, turned by the Euler angles ZYZ (30, 50, 110) and put at the fractional position
(0.31, 0.17, 0.23) of a P3121 crystal of cell 105.7 105.7 171.6. The observed amplitudes are
|F| of that crystal, 8 to 3.5 Angstrom, with sigma = 0.05 F + 1, written as h k l F sigma in
(3I4, 2F8.2).

Run from the project's top folder with gemmi installed:
    /usr/bin/python3 bench/data/pentamer/make_pentamer.py
It writes bench/data/pentamer/search_model.pdb and bench/data/pentamer/crystal_fobs.hkl.
"""
import math
import os

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..', '..', '..', 'examples', 'data', '1cbs_search_model.pdb')
ATOMS = 740
CELL = gemmi.UnitCell(105.7, 105.7, 171.6, 90, 90, 120)
GROUP = gemmi.SpaceGroup('P 31 2 1')


def euler_zyz(a, b, c):
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        t = math.radians(t)
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    return rz(a) @ ry(b) @ rz(c)


def main():
    source = gemmi.read_structure(SOURCE)
    # The first ATOMS atoms of the model, in file order.
    model = gemmi.Model('1')
    chain = gemmi.Chain('A')
    taken = 0
    for residue in source[0]['A']:
        if taken >= ATOMS:
            break
        kept = gemmi.Residue()
        kept.name, kept.seqid, kept.entity_type = residue.name, residue.seqid, residue.entity_type
        for atom in residue:
            if taken < ATOMS:
                kept.add_atom(atom)
                taken += 1
        chain.add_residue(kept)
    model.add_chain(chain)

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

    positions = np.array([[a.pos.x, a.pos.y, a.pos.z] for r in chain for a in r])
    elements = [a.element for r in chain for a in r]
    b_factors = [a.b_iso for r in chain for a in r]
    turn = euler_zyz(30, 50, 110)
    centre = np.array(CELL.orthogonalize(gemmi.Fractional(0.31, 0.17, 0.23)).tolist())

    crystal = gemmi.Structure()
    crystal.cell = CELL
    crystal.spacegroup_hm = GROUP.hm
    pentamer = gemmi.Model('1')
    for copy in range(5):
        fold = euler_zyz(72 * copy, 0, 0)
        moved = (turn @ (fold @ (positions + np.array([24.0, 0, 0])).T)).T + centre
        chain_copy = gemmi.Chain('ABCDE'[copy])
        residue = gemmi.Residue()
        residue.name = 'UNK'
        residue.seqid = gemmi.SeqId(1, ' ')
        for n, xyz in enumerate(moved):
            atom = gemmi.Atom()
            atom.name = 'X'
            atom.element = elements[n]
            atom.b_iso = b_factors[n]
            atom.occ = 1.0
            atom.pos = gemmi.Position(*xyz)
            residue.add_atom(atom)
        chain_copy.add_residue(residue)
        pentamer.add_chain(chain_copy)
    crystal.add_model(pentamer)

    calculator = gemmi.StructureFactorCalculatorX(CELL)
    miller = gemmi.make_miller_array(CELL, GROUP, 3.5, 8.0)
    with open(os.path.join(HERE, 'crystal_fobs.hkl'), 'w') as out:
        for h, k, l in miller:
            f = abs(calculator.calculate_sf_from_model(crystal[0], [int(h), int(k), int(l)]))
            if f < 1.0:
                continue
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (h, k, l, f, 0.05 * f + 1.0))


main()
