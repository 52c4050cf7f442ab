! Two copies related by a non-crystallographic two-fold at polar XZK (30, 60,
! 180), P21: the two-fold must be the top peak after the crystal two-fold along
! b at (90, 90, 180).
TITL Self-rotation function of the two-copy P21 crystal
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 4
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
SANG P
SLIM 1 0 355 5
SLIM 2 0 90 5
SLIM 3 180 180 5
PEAK 3 20
STOP
