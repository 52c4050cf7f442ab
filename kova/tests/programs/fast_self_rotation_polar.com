! Fast self-rotation function of two copies related by a non-crystallographic
! two-fold at polar XZK (30, 60, 180), P21, on the kappa = 180 section,
! interpolated from the full fast map: after the crystal two-fold along b at
! (90, 90, 180) come the two-fold (30, 60) and its mate (330, 60).
TITL Fast self-rotation function of the two-copy P21 crystal, two-fold section
FAST T
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 3
RADI 20
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
SANG P
SLIM 1 0 355 5
SLIM 2 0 90 5
SLIM 3 180 180 5
PEAK 3 10
STOP
