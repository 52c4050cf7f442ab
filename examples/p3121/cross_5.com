! The cross-rotation function of the one-copy P3121 crystal (cell 48 48 56,
! the 30-residue test model, calculated data 10 to 3.5 Angstrom) against the
! model's data in a P1 box of 70 Angstrom, using the data from 10 to 5
! Angstrom, with SYMR: each orientation is listed, and kept in the map that
! zu reads, once.
TITL P3121 one-copy crystal: cross-rotation function, 10 to 5 Angstrom
CROS T
ACEL 70 70 70 90 90 90
ASYM P1
AOBS test_model_box70.hkl
AFOR (3I4, 2F8.2)
BCEL 48 48 56 90 90 120
BSYM P3121
BOBS p3121_one_copy.hkl
BFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
SLIM 1 0 355 5
SLIM 2 0 180 5
SLIM 3 0 355 5
SYMR T
PEAK 3 10
PRIN cross.prt
MAPF cross.map
STOP
