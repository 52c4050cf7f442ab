TITL The synthetic P212121 R molecule from its P1 file, moved to its truth
CELL 60 70 80 90 90 90
SYMM P212121
RESO 30 3
FOBS data.hkl
COOR FC rotated_p1.fc
COOR TR 7.8 14.7 25.6
COOR FL R
DIRE T
FUNC SFCA
STOP
