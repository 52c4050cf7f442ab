! Cross-rotation function of the model box against the P212121 crystal on a
! 10-degree grid that misses the truth, ZYZ (20, 50, 110): the top four peaks
! refined at 1 and 0.5 degree on the data re-read at a large-term cut-off of
! 1.0, then the relations among the top three.
TITL Peak refinement of the cross-rotation function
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
SLIM 1 5 355 10
SLIM 2 5 175 10
SLIM 3 5 355 10
PEAK 3 10
PKFI 4 1.0
XCOR T 3
STOP
