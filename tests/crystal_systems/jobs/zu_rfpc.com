TITL Translation searches of refined models
PRIN zu.prt
CELL @CELL@
SYMM @SYMBOL@
RESO 10 5
FOBS @HKL@
COOR FO PDB
COOR IN model.pdb
COOR FL R
FUNC RFPC
FUNC RFFI model_turned.pdb
STOP
