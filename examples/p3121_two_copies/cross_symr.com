! The cross-rotation function of cross.com with SYMR: before the peak search
! every map point equivalent under the symmetry of the two crystals to a point
! met earlier is blanked, so each orientation is listed, and kept in the map
! that zu reads, once.
TITL P3121 two-copy crystal: cross-rotation function with SYMR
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
SYMR T
PEAK 3 20
PRIN cross.prt
MAPF cross.map
STOP
