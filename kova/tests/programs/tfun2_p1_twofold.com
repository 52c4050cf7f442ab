! Two copies in P1, related by a two-fold along c through (0.35, 0.45)
! with a screw of 0.15 c (10.8 A): given the screw, the map of the axis
! position peaks at x, y = 0.35, 0.45 modulo 1/2.
TITL TFUN type 2: the position of a local two-fold along c
ACEL 60 64 72 90 90 90
ASYM P1
RESO 10 4
RADI 25
AOBS p1.hkl
AFOR (3I4, 3F8.2)
SANG P
POLA XZK
TFUN 2 0 0 180 10.8
PEAK 3 12
STOP
