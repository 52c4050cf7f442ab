! Fast cross-rotation function of the model's P1 box (crystal A) against the
! P212121 crystal made from it (crystal B), x_crystal = R x_model + T with R =
! ZYZ (20, 50, 110). The top peak (16.875, 51, 112.5) lies 2.7 degrees from R,
! within one grid step; its mate under the crystal's two-fold about z follows.
! The z two-fold of B cuts theta1 to 0..180.
TITL Fast cross-rotation function: model box against the P212121 crystal
CROS T
FAST T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 60 70 80 90 90 90
BSYM P212121
BOBS p212121.hkl
BFOR (3I4, 2F8.2)
RESO 10 3.5
RADI 30
SLIM 1 0 360 0
SLIM 2 0 180 3
SLIM 3 0 360 0
PEAK 3 6
STOP
