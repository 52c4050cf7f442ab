! Two copies in P1, related by a two-fold along c through (0.35, 0.45)
! with a screw of 0.15 c: the map of the translation element along the
! axis peaks off the origin at z = 0.15 (or 0.85).
TITL TFUN type 1: the screw of a local two-fold along c
ACEL 60 64 72 90 90 90
ASYM P1
RESO 10 4
RADI 25
AOBS p1.hkl
AFOR (3I4, 3F8.2)
SANG P
POLA XZK
TFUN 1 0 0 180
PEAK 3 12
STOP
