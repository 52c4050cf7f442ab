TITL Salt bridges of 1CBS in its crystal
CELL 45.65 47.56 77.61 90 90 90
SYMM 19
COOR FO PDB
COOR IN protein.pdb
COOR SA 4.5
STOP
