TITL Self-rotation function, two-fold section, redundant points removed
ACEL @CELL@
ASYM @SYMBOL@
AOBS @HKL@
AFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
SANG P
SLIM 1 0 340 20
SLIM 2 0 90 15
SLIM 3 180 180 20
SYMR T
PEAK 3 10
STOP
