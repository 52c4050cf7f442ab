! P1PC after a self-rotation function: nothing to refine, a P1POPC warning and
! exit status 1; no rigid.pdb.
TITL P1PC after a self-rotation function
ACEL 60 70 80 90 90 90
ASYM P212121
RESO 10 4
RADI 25
AOBS p212121.hkl
AFOR (3I4, 2F8.2)
SANG P
SLIM 1 0 90 15
SLIM 2 0 90 15
SLIM 3 180 180 5
PEAK 3 20
COOR IN model.pdb
P1PC 1
STOP
