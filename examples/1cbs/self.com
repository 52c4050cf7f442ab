! Self-rotation function of the real 1CBS data (P212121, one molecule in the
! asymmetric unit): the two-fold section shows the three crystal two-folds
! and nothing else.
TITL 1CBS: self-rotation function, two-fold section
ACEL 45.65 47.56 77.61 90 90 90
ASYM P212121
AOBS 1cbs_fobs.hkl
AFOR (3I4, 2F8.2)
RESO 8 3.5
RADI 25
SANG P
SLIM 1 0 355 5
SLIM 2 0 90 5
SLIM 3 180 180 5
PEAK 3 10
PRIN self.prt
STOP
