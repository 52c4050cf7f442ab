! A radius too small for any Bessel order ends the fast rotation function before
! any file is read.
FAST T
ACEL 40 40 40 90 90 90
AOBS none.hkl
RESO 10 3.5
RADI 2
STOP
