TITL The synthetic P212121 model as the searched molecule at its truth
CELL 60 70 80 90 90 90
SYMM P212121
RESO 30 3
FOBS data.hkl
COOR FO PDB
COOR IN model.pdb
COOR RO 20 50 110
COOR TR 7.8 14.7 25.6
COOR FL R
DIRE T
FUNC SFCA
STOP
