! XCOR T with a single ANGL orientation: no pair of solutions, so no relation
! to list. The task produced nothing: a warning and status 1.
TITL Relations among cross-rotation solutions, one orientation only
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 60 80 70 90 100 90
BSYM P21
BOBS ncs.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
XCOR T
ANGL 30 40 50 E
STOP
