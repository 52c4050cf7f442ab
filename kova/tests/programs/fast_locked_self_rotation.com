! Locked fast self-rotation function of the same two-copy P21 crystal with one
! two-fold axis along z: the top orientation R = ZYZ (330, 60, 0) puts z on (sin
! 60 cos 330, sin 60 sin 330, cos 60), the NCS two-fold axis (30, 60) turned by
! the crystal two-fold along b and reversed, so that R L R' is the NCS operator;
! (30, 60, 0) is the axis itself.
TITL Locked fast self-rotation function of the two-copy P21 crystal
FAST T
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
