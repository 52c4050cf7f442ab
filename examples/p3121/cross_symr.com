! The cross-rotation function of cross.com with SYMR: before the peak search
! every map point equivalent under the symmetry of the two crystals to a point
! met earlier is blanked, so each orientation is listed, and kept in the map
! that zu reads, once.
TITL P3121 test crystal: cross-rotation function
CROS T
ACEL 60 60 60 90 90 90
ASYM P1
AOBS test_model_box.hkl
AFOR (3I4, 2F8.2)
BCEL 42 42 50 90 90 120
BSYM P3121
BOBS test_p3121.hkl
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
