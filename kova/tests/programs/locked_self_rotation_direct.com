! Locked self-rotation function of the two-copy P21 crystal by the direct
! search, with one two-fold axis along z: the same four top orientations as the
! fast function, ZYZ (30, 60, 0), (330, 60, 0), (150, 120, 0) and (210, 120, 0),
! each putting z on the NCS two-fold axis or one of its mates.
TITL Locked direct self-rotation function of the two-copy P21 crystal
LOCE T
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 3
RADI 20
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 0 0 1 2 V
SLIM 1 0 360 5
SLIM 2 0 180 5
SLIM 3 0 0 0
PEAK 3 10
STOP
