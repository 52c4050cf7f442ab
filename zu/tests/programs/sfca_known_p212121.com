TITL The synthetic P212121 model moved to its truth, scored against its data
CELL 60 70 80 90 90 90
SYMM P212121
RESO 30 3
FOBS data.hkl
COOR FO PDB
COOR IN model.pdb
COOR RO 20 50 110
COOR TR 7.8 14.7 25.6
COOR FL T
DIRE T
FUNC SFCA
STOP
