TITL P21: copy 1 from a file of terms in other equivalents, copy 2 fixed
CELL 60 80 70 90 100 90
SYMM P21
RESO 30 3.5
FOBS data.hkl
COOR FC copy1_other.fc
COOR FL T
COOR ST 2
COOR FO PDB
COOR IN model.pdb
COOR RO 30 80 230
COOR TR 26.31455 20.0 37.9151
COOR FL T
DIRE T
FUNC SFCA
STOP
