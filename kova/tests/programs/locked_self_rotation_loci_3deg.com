! Locked self-rotation function of the two-copy P21 crystal (one two-fold axis
! along z) interpolated (LOCI) from the ordinary map on the fixed grid, on a
! 3-degree grid: the top orientations are the NCS two-fold and its mates, ZYZ
! (330, 60, 0), (150, 120, 0), (210, 120, 0) and (30, 60, 0). The next ones, at
! theta1 = 0 or 180 (half-turns about axes normal to b), are the ring of the
! ordinary function itself: the direct locked search (LOCE) gives them 305.85
! on the same grid, and the NCS two-fold 351.98.
TITL Locked self-rotation function from the stored map on a 3-degree grid
LOCI T
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 5
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 0 0 1 2 V
SLIM 1 0 357 3
SLIM 2 0 180 3
SLIM 3 0 0 0
PEAK 3 12
STOP
