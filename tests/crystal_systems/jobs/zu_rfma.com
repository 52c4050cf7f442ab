TITL Translation searches from kova's map
PRIN zu.prt
CELL @CELL@
SYMM @SYMBOL@
RESO 10 5
FOBS @HKL@
COOR FO PDB
COOR IN model.pdb
COOR FL R
FUNC RFMA 3.0 1.0 3
FUNC RFFI cross.map
STOP
