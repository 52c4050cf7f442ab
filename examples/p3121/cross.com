! Cross-rotation function of a small test crystal in P3121 (cell 42 42 50,
! one copy of a 30-residue model, calculated data 10 to 5 Angstrom) against
! the model's data in a P1 box of 60 Angstrom. Without SYMR the peak list
! and the map hold each solution up to six times, once per symmetry mate.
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
PEAK 3 10
PRIN cross.prt
MAPF cross.map
STOP
