! The self rotation of the two-copy P21 crystal along kappa about its NCS axis
! (polar XZK 30, 60): the graph rises to its maximum at kappa 180.
TITL Self rotation about the NCS axis (phi 30, psi 60)
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 3.5
RADI 25
AOBS ncs.hkl
AFOR (3I4, 2F8.2)
SANG P
SLIM 1 30 30 1
SLIM 2 60 60 1
SLIM 3 0 180 5
CNTF kappa.ps
STOP
