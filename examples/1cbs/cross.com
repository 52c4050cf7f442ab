! Cross-rotation function: the search model's calculated data in a P1 box
! (crystal A) against the real observed data of 1CBS (crystal B, P212121).
! The true rotation is ZYZ (74.9, 77.5, 183.7).
TITL 1CBS: model box against the observed data
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS model_p1box.hkl
AFOR (3I4, F8.2, 20X, F8.2)
BCEL 45.65 47.56 77.61 90 90 90
BSYM P212121
BOBS 1cbs_fobs.hkl
BFOR (3I4, 2F8.2)
RESO 8 3.5
RADI 25
SLIM 1 0 355 5
SLIM 2 0 180 5
SLIM 3 0 355 5
PEAK 3 10
PRIN cross.prt
MAPF cross.map
STOP
