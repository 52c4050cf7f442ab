TITL A model converted to the WH layout: the file written is the run's only product
PRIN zu.prt
CELL @CELL@
SYMM @SYMBOL@
COOR FO PDB
COOR IN model.pdb
COOR FO WH
COOR OU model.wh
STOP
