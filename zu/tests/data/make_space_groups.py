#!/usr/bin/python3
# Writes space_groups.txt, the reference of zu's space-group tests, with the gemmi library
# (Debian python3-gemmi 0.5.7):  /usr/bin/python3 make_space_groups.py > space_groups.txt
# and, with the argument "cards", space_group_cards.txt: the number, the centring letter and the
# primitive operators of each group as gemmi writes them (x,y,z-style triplets, one word each):
#   /usr/bin/python3 make_space_groups.py cards > space_group_cards.txt
# One line per space group without inversion or mirror (65), in International Tables order:
#   number centring laue nprim, then per primitive operator the rotation row by row (9 integers)
#   and the translation in twelfths (3 integers, 0..11), then ncen and each centring vector in
#   twelfths (3 integers).
# laue is the translation-function program's Laue-class code: 1 -1, 2 2/m (b unique), 4 mmm,
# 5 4/m, 6 4/mmm, 7 -3, 8 -3m1, 15 -31m, 9 6/m, 10 6/mmm, 11 m-3, 12 m-3m (rhombohedral groups
# on hexagonal axes); -31m and -3m1 are told apart by the Hermann-Mauguin symbol (P 3 1 2 against
# P 3 2 1).
import sys

import gemmi

codes = {'1': 1, '2': 2, '222': 4, '4': 5, '422': 6, '3': 7, '32': 8, '6': 9, '622': 10, '23': 11, '432': 12}
# The reference setting of each number (rhombohedral groups on hexagonal axes).
groups = [gemmi.find_spacegroup_by_number(n) for n in range(1, 231)]
groups = [g for g in groups if all(op.det_rot() > 0 for op in g.operations())]
assert len(groups) == 65, len(groups)
if sys.argv[1:] == ['cards']:
    for g in groups:
        print(g.number, g.centring_type(), *[op.triplet() for op in g.operations().sym_ops])
    sys.exit()
for g in groups:
    ops = g.operations()
    code = codes[g.point_group_hm()]
    if code == 8 and g.hm.split()[2] == '1':
        code = 15
    fields = [g.number, g.centring_type(), code, len(ops.sym_ops)]
    for op in ops.sym_ops:
        fields += [x // gemmi.Op.DEN for row in op.rot for x in row]
        fields += [(t * 12 // gemmi.Op.DEN) % 12 for t in op.tran]
    fields.append(len(ops.cen_ops))
    for c in ops.cen_ops:
        fields += [(t * 12 // gemmi.Op.DEN) % 12 for t in c]
    print(*fields)
