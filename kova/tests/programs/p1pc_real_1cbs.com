! The model's P1 box against the real 1CBS data: a 5-degree cross-rotation
! function around the truth R = ZYZ (74.91, 77.48, 183.68), then P1PC of the
! top peak, which ends 0.35 degree from R.
TITL P1PC of the model box against the real 1CBS data
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 45.65 47.56 77.61 90 90 90
BSYM P212121
BOBS 1cbs.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
SLIM 1 60 90 5
SLIM 2 65 90 5
SLIM 3 170 195 5
PEAK 3 5
COOR IN model.pdb
P1PC 1
STOP
