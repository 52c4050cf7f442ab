! Fast cross-rotation function, normalised intensities, of the model's P1 box
! (crystal A) against the real 1CBS data (crystal B): the top peaks (104.062,
! 102, 2.812) and (75.938, 78, 182.812) lie 1.3 degrees from R = ZYZ (74.91,
! 77.48, 183.68) and its mate under the crystal's two-fold along y.
TITL Fast cross-rotation function: model box against the real 1CBS data
CROS T
FAST T
NORM T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 45.65 47.56 77.61 90 90 90
BSYM P212121
BOBS 1cbs.hkl
BFOR (3I4, 2F8.2)
RESO 10 3.5
RADI 25
SLIM 1 0 360 0
SLIM 2 0 180 3
SLIM 3 0 360 0
PEAK 3 6
STOP
