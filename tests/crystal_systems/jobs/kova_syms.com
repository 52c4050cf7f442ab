TITL Orientations equivalent under both crystals
CROS T
ACEL 60 60 60 90 90 90
ASYM P1
BCEL @CELL@
BSYM @SYMBOL@
SYMS 20 50 110 E
STOP
