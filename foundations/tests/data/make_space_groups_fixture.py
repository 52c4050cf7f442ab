#!/usr/bin/python3
"""Writes space_groups_gemmi.txt: every space group whose operators are all proper rotations (no
inversion centre, no mirror), taken from the gemmi library in its default setting for each
International Tables number (hexagonal axes for the rhombohedral groups, unique axis b for the
monoclinic ones), with all its operators (centring included) in twelfths.

Run once, from the repository root:
    apt-get install -y python3-gemmi
    /usr/bin/python3 foundations/tests/data/make_space_groups_fixture.py > foundations/tests/data/space_groups_gemmi.txt
"""
import gemmi

LAUE_CODES = {"-1": "1", "mmm": "4", "4/m": "5", "4/mmm": "6", "6/m": "9", "6/mmm": "10", "m-3": "11", "m-3m": "12"}


def twelfths(value, den):
    assert (12 * value) % den == 0, value
    return 12 * value // den


def det(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def laue_code(sg):
    """The Laue-class code 1..14 of the package for the group in gemmi's setting."""
    laue = sg.laue_str()
    if laue in LAUE_CODES:
        return LAUE_CODES[laue]
    if laue == "2/m":
        # unique axis from the Hermann-Mauguin symbol "X 1 2 1" / "X 1 1 2"
        axis = [i for i, s in enumerate(sg.hm.split()[1:]) if s != "1"]
        assert len(axis) == 1, sg.hm
        return {1: "2", 2: "3"}[axis[0]]
    if laue in ("-3", "-3m"):
        hexagonal = sg.ext != "R"
        return {("-3", True): "7", ("-3m", True): "8", ("-3", False): "13", ("-3m", False): "14"}[(laue, hexagonal)]
    raise ValueError(laue)


def main():
    den = gemmi.Op.DEN
    print("# Space groups without inversion centre or mirror, from gemmi %s." % gemmi.__version__)
    print("# Written by foundations/tests/data/make_space_groups_fixture.py (see there for the command).")
    print("# group NUMBER NAME CENTRING LAUE-CODE NUMBER-OF-OPERATORS (centring included)")
    print("# op R11 R12 R13 R21 R22 R23 R31 R32 R33 T1 T2 T3 (row i gives new coordinate i; T in twelfths, 0..11)")
    count = 0
    for number in range(1, 231):
        sg = gemmi.find_spacegroup_by_number(number)
        ops = sg.operations()
        rotations = [[[v // den for v in row] for row in op.rot] for op in ops.sym_ops]
        if any(det(r) != 1 for r in rotations):
            continue
        count += 1
        # gemmi calls the hexagonal setting of R3 and R32 H3 and H32; the short symbol is R.
        name = sg.short_name()
        if sg.ext == "H":
            name = "R" + name[1:]
        all_ops = []
        for op in ops:
            rot = [v // den for row in op.rot for v in row]
            tran = [twelfths(v % den, den) for v in op.tran]
            all_ops.append(tuple(rot + tran))
        all_ops.sort()
        print("group %d %s %s %s %d" % (number, name, sg.centring_type(), laue_code(sg), len(all_ops)))
        for op in all_ops:
            print("op " + " ".join(str(v) for v in op))
    assert count == 65, count


if __name__ == "__main__":
    main()
