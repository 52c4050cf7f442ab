! Locked fast self-rotation function of the two-copy P21 crystal (one two-fold
! axis along z) on a 3-degree grid, whose half-turns R L R' at theta1 = 0 or
! 180 fall on grid points of the stored fast map: the top orientations are the
! NCS two-fold and its mates, ZYZ (330, 60, 0), (150, 120, 0), (210, 120, 0) and
! (30, 60, 0), as on the 5-degree grid of fast_locked_self_rotation.
TITL Locked fast self-rotation function on a 3-degree grid
FAST T
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 3
RADI 20
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 0 0 1 2 V
SLIM 1 0 357 3
SLIM 2 0 180 3
SLIM 3 0 0 0
PEAK 3 12
STOP
