! Locked cross-rotation function over a local two-fold on a 3 x 3 x 3 grid,
! too small for the automatic cut-off, so RCUTLO keeps its default 0. At every
! point the two-fold's own value is negative, so every point is skipped, also
! where the average over both operators is positive (2132 at ZYZ (20, 50, 110)):
! a locked point stands only where every operator reaches RCUTLO. Nothing is
! left to report: the fatal end with its advice to lower RCUT, status 1.
TITL Locked cross-rotation function on a coarse 3 x 3 x 3 grid
CROS T
ACEL 60 60 60 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 32 36 40 80 95 105
BSYM P1
BOBS p1.hkl
BFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
EULE ZYZ
LOCS 0 0 1 2 V
SLIM 1 10 30 10
SLIM 2 40 60 10
SLIM 3 100 120 10
PEAK 3 5
STOP
