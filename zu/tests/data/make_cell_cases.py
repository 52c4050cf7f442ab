#!/usr/bin/python3
# Writes cell_cases.txt, the reference values of zu's cell tests, with the gemmi library
# (Debian python3-gemmi 0.5.7):  /usr/bin/python3 make_cell_cases.py > cell_cases.txt
# One block per cell; each line is a key and its numbers:
#   cell      a b c alpha beta gamma
#   volume    V
#   recip     a* b* c* cos(alpha*) cos(beta*) cos(gamma*)
#   rmet      a*^2 b*^2 c*^2 2b*c*cos(alpha*) 2a*c*cos(beta*) 2a*b*cos(gamma*)
#   dmet      a^2 b^2 c^2 2bc cos(alpha) 2ac cos(beta) 2ab cos(gamma)
#   axabz     the orthogonalisation matrix with a along x and c* along z, row by row
#   resl      h k l 1/d^2
#   dist      x y z squared length in Angstrom^2 of the fractional vector
import math
import gemmi

cells = [(50, 60, 70, 80, 95, 105), (50, 60, 70, 90, 120, 60), (45.65, 47.56, 77.61, 90, 90, 90),
         (63.15, 83.59, 53.80, 90, 99.34, 90)]
for p in cells:
    c = gemmi.UnitCell(*p)
    r = c.reciprocal()
    cs = [math.cos(math.radians(x)) for x in (r.alpha, r.beta, r.gamma)]
    print('cell', *p)
    print('volume', repr(c.volume))
    print('recip', r.a, r.b, r.c, *cs)
    print('rmet', r.a ** 2, r.b ** 2, r.c ** 2, 2 * r.b * r.c * cs[0], 2 * r.a * r.c * cs[1], 2 * r.a * r.b * cs[2])
    ca, cb, cg = (math.cos(math.radians(x)) for x in p[3:])
    print('dmet', p[0] ** 2, p[1] ** 2, p[2] ** 2, 2 * p[1] * p[2] * ca, 2 * p[0] * p[2] * cb, 2 * p[0] * p[1] * cg)
    print('axabz', *[x for row in c.orthogonalization_matrix.tolist() for x in row])
    for hkl in ([1, 2, 3], [-1, 2, -3], [0, 0, 0], [7, -5, 11]):
        print('resl', *hkl, c.calculate_1_d2(hkl))
    for f in ([0.1, -0.2, 0.3], [0.5, 0.5, 0.5], [-0.45, 0.05, 0.25]):
        v = c.orthogonalize(gemmi.Fractional(*f))
        print('dist', *f, v.x ** 2 + v.y ** 2 + v.z ** 2)
    print()
