! Two copies in P1, related by a two-fold along c: given the first copy
! at (0.1, 0.45, 0.2778), the map peaks at the second, (0.60, 0.45, 0.428).
TITL TFUN type 3: the second copy of a local two-fold along c
ACEL 60 64 72 90 90 90
ASYM P1
RESO 10 4
RADI 25
AOBS p1.hkl
AFOR (3I4, 3F8.2)
SANG P
POLA XZK
TFUN 3 0 0 180 0.1 0.45 0.2778
PEAK 3 12
STOP
