TITL Locked cross-rotation function on a coarse 3 x 3 x 3 grid
CROS T
ACEL 60 60 60 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL @CELL@
BSYM @SYMBOL@
BOBS @HKL@
BFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
! A grid this small gets no automatic cut-off; under the default 0 a locked point
! stands only where both operators reach 0, which may leave none (the fatal
! "No map points available"). A low cut-off keeps the map for every crystal.
RCUT -10000
EULE ZYZ
LOCS 0 0 1 2 V
SLIM 1 10 30 10
SLIM 2 40 60 10
SLIM 3 100 120 10
PEAK 3 5
STOP
