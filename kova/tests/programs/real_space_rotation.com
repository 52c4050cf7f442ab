! Two P1 crystals of one model with phases
! (kova/tests/data/make_real_space_fixture.py): the rotation search peaks at the
! true R = ZYZ (40, 60, 100), not at its transpose (80, 60, 140).
TITL Real-space rotation function
CROS T
ACEL 64 64 64 90 90 90
ASYM P1
AOBS a.hkl
AFOR (3I4, 3F8.2)
BCEL 70 66 74 90 90 90
BSYM P1
BOBS b.hkl
BFOR (3I4, 3F8.2)
RESO 20 5
RADI 20
RSRF R 0 0 0 S
RSRF A 0.25 0.30 0.35
RSRF B 0.60 0.45 0.20
SLIM 1 0 180 10
SLIM 2 60 60 10
SLIM 3 0 180 10
PEAK 3 10
STOP
