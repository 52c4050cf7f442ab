! Cross-rotation function of the two-copy P3121 crystal (cell 78 78 132, two
! copies of the 1CBS search model, calculated data 8 to 3.5 Angstrom) against
! the search model's data in a P1 box of 80 Angstrom. Without SYMR the peak
! list and the map hold each orientation up to six times, once per symmetry
! mate.
TITL P3121 two-copy crystal: cross-rotation function
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS model_p1box.hkl
AFOR (3I4, F8.2, 20X, F8.2)
BCEL 78 78 132 90 90 120
BSYM P3121
BOBS p3121_two_copies.hkl
BFOR (3I4, 2F8.2)
RESO 8 3.5
RADI 25
SLIM 1 0 355 5
SLIM 2 0 180 5
SLIM 3 0 355 5
PEAK 3 20
PRIN cross.prt
MAPF cross.map
STOP
