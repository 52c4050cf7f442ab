TITL Structure factors of a small model on generated indices
CELL 30 35 40 90 100 90
SYMM P21
RESO 10 4
PRIN sfca.prt
COOR FO PDB
COOR IN model.pdb
COOR FL T
DIRE T
FUNC SFCA model.fc
STOP
