TITL The orthorhombic 1CBS cell given to a tetragonal group: the run goes on
CELL 45.65 47.56 77.61 90 90 90
SYMM P43212
COOR FO PDB
COOR IN protein.pdb
COOR SA 4.5
STOP
