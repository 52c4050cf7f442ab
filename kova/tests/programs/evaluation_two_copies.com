! The two-copy P21 crystal, self: the identity rotation (1000 with its term
! listing), then the local two-fold put on the NCS axis at polar XZK (30, 60,
! 180) by the orientation ZYZ (30, 60, 0), and elsewhere; the self LOCR run
! draws the stereogram of the local two-fold for both orientations (stereo.ps).
TITL Evaluation at given orientations of the two-copy P21 crystal
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 4
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 0 0 180 2
MATR 0 0 0 E
LOCR 30 60 0 E
LOCR 60 30 0 E
STOP
