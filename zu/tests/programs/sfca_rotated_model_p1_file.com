TITL The synthetic P212121 model at its true orientation in P1: the R file
CELL 60 70 80 90 90 90
SYMM P1
RESO 30 3
COOR FO PDB
COOR IN model.pdb
COOR RO 20 50 110
COOR FL T
DIRE T
FUNC SFCA rotated_p1.fc
STOP
