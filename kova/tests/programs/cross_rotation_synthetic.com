! The model's calculated data in a P1 box (crystal A) against the P212121
! crystal made from it (crystal B), x_crystal = R x_model + T with R = ZYZ (20,
! 50, 110): kova reports R itself, and its mates under the crystal's two-folds,
! as the top peaks. The map is kept for a PEAK run.
TITL Cross-rotation function: model box against the P212121 crystal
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
SLIM 1 0 355 10
SLIM 2 0 180 10
SLIM 3 0 355 10
PEAK 3 10
MAPF cross.map
STOP
