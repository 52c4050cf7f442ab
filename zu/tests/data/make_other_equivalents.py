#!/usr/bin/env python3
"""Rewrites the calculated structure factors of a P21 crystal (b unique, screw (0, 1/2, 0)) from
the file zu writes with observed data, records h, k, l, Fobs, Fcalc, phase in (3i4,3f8.2), as a
file of h, k, l, Fcalc, phase in (3i4,2f8.2) with every record in another equivalent, chosen at
random (fixed seed) among the three others of its orbit:
    the Friedel mate               (-h, -k, -l)   phase -phi
    the image under the screw axis (-h,  k, -l)   phase  phi + 180 k
    the Friedel mate of that image ( h, -k,  l)   phase -phi - 180 k
(F(h R) = F(h) exp(2 pi i h.t) for the operator (R, t), t = (0, 1/2, 0).) On the plane l = 0 the
screw image (-h, k, 0) is a second index with k >= 0, l >= 0: the file then tests that a record
there pairs with the observed (h, k, 0).

Made p21_copy1_other.fc (the T file of zu/tests/programs/sfca_two_copies_*.com) from the file
zu wrote for copy 1 of the P21 crystal's model on the observed indices:
    zu < copy1.com   (CELL 60 80 70 90 100 90, SYMM P21, RESO 30 3.5, FOBS p21_2mol_ncs2.hkl,
                      COOR FO PDB, COOR IN p21_2mol_ncs2_model.pdb, COOR RO 30 40 50,
                      COOR TR 3.56893 20.0 13.78731, COOR FL T, DIRE T, FUNC SFCA copy1.fc)
    python3 make_other_equivalents.py copy1.fc > p21_copy1_other.fc
"""
import random
import sys

choose = random.Random(20261215)
for line in open(sys.argv[1]):
    h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
    f, phi = float(line[20:28]), float(line[28:36])
    turn = choose.randrange(3)
    if turn == 0:
        h, k, l, phi = -h, -k, -l, -phi
    elif turn == 1:
        h, l, phi = -h, -l, phi + 180.0 * k
    else:
        k, phi = -k, -phi - 180.0 * k
    print("%4d%4d%4d%8.2f%8.2f" % (h, k, l, f, phi % 360.0))
