! The model's calculated data in a P1 box (crystal A) against the real 1CBS data
! (crystal B): R = ZYZ (74.91, 77.48, 183.68) must be among the top peaks with
! its mates under the crystal's two-folds.
TITL Cross-rotation function: model box against the real 1CBS data
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 45.65 47.56 77.61 90 90 90
BSYM P212121
BOBS 1cbs.hkl
BFOR (3I4, 2F8.2)
RESO 8 3.5
RADI 25
SLIM 1 0 355 5
SLIM 2 0 180 5
SLIM 3 0 355 5
PEAK 3 5
STOP
