TITL Local-symmetry operators at given orientations, self
ACEL @CELL@
ASYM @SYMBOL@
AOBS @HKL@
AFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
LOCS 0 0 180 2
LOCR 20 50 110 E
LOCR 0 0 0 E
STOP
