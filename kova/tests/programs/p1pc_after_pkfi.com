! P1PC after peak refinement (PKFI 1): the refinement starts from the peak's
! refined angles (19.5, 49.0, 110.5), not from its grid point (20, 50, 110);
! then the two rigid groups as in p1pc_two_groups.
TITL P1PC of the model box against the P212121 crystal made from it
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 60 70 80 90 90 90
BSYM P212121
BOBS p212121.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
SLIM 1 10 30 5
SLIM 2 40 60 5
SLIM 3 100 120 5
PEAK 3 5
COOR IN model.pdb
GROU 1 A/1 A/70
GROU 2 A/71 A/137
PKFI 1
P1PC 1
STOP
