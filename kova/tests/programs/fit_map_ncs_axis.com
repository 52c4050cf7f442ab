! The self-rotation function of the two-copy P21 crystal around its NCS two-fold
! at polar XZK (30, 60, 180), 1-degree steps 3 degrees either way: the map peaks
! at its centre.
TITL Fit map around the NCS two-fold
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 4
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
LOCS 30 60 180 2
LOCF 1.0 3.2
STOP
