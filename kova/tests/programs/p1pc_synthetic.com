! The model's P1 box (crystal A) against the P212121 crystal made from it
! (crystal B), x_crystal = R x_model + T with R = ZYZ (20, 50, 110): the whole
! 10-degree cross-rotation function, then P1PC of the top 3 peaks (R and its
! mates under the crystal's two-folds). Each refined orientation lies within
! 0.4 degree of R and 0.1 degree of the maximum of an independent direct-sum
! P1 correlation; rigid.pdb holds the three rotated models.
TITL P1PC of the model box against the P212121 crystal made from it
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
COOR IN model.pdb
P1PC 3
STOP
