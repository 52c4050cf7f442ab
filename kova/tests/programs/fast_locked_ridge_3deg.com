! The locked fast self-rotation function of the two-copy P21 crystal at 3.5 A
! with a 25 A radius on a 3-degree grid. The half-turns R L R' of the points at
! theta1 = 0 or 180 and theta2 = 12, 33, 57, 78, ... fall on grid points of the
! stored fast map, which holds 211.67 there (the points are one half-turn, or
! two related by the crystal two-fold, hence equal); the NCS two-fold lies
! between grid points, where the map's nearest point holds about 227 and the
! trilinear interpolation gives 209.83. The listing keeps both: the ring on top,
! the NCS two-fold and its mates at 209.83 after it.
TITL Locked fast self-rotation function at 3.5 A on a 3-degree grid
FAST T
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 3.5
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 0 0 1 2 V
SLIM 1 0 357 3
SLIM 2 0 180 3
SLIM 3 0 0 0
PEAK 3 12
STOP
