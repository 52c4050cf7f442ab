TITL Translation searches from a peak file
PRIN zu.prt
CELL @CELL@
SYMM @SYMBOL@
RESO 10 5
FOBS @HKL@
COOR FO PDB
COOR IN model.pdb
COOR FL R
FUNC RFPE
FUNC RFFI rf_peaks.txt
STOP
