! Two copies in P21, related by a local two-fold at polar XZK (30, 60, 180):
! given the first copy at (0.1, 0.25, 0.2), the map peaks at the second,
! (0.55, 0.25, 0.55).
TITL TFUN type 3: the second copy of the P21 crystal
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 4
RADI 25
AOBS ncs.hkl
AFOR (3I4, 3F8.2)
SANG P
POLA XZK
TFUN 3 30 60 180 0.1 0.25 0.2
PEAK 3 12
STOP
