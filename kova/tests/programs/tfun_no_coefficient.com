! Data on the a* axis only: turned by 90 degrees about z no index meets a term
! of crystal A, so no coefficient comes out: the run warns, writes no file and
! no map, and ends with exit status 1.
TITL TFUN type 1 without any usable coefficient
ACEL 100 100 100 90 90 90
ASYM P1
RESO 10 4
AOBS axis.hkl
SANG P
POLA XZK
TFUN 1 0 0 90
STOP
