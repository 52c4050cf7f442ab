! The shipped 1CBS self-rotation job without its ACEL line: the input
! check asks for crystal A's cell before any reflection is read, rather
! than rejecting every reflection as outside the resolution range.
TITL 1CBS: self-rotation function, two-fold section
ASYM P212121
AOBS 1cbs.hkl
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
