TITL The P212121 R molecule from its P1 file, 0.9 A along a off its truth
CELL 60 70 80 90 90 90
SYMM P212121
RESO 30 3
FOBS data.hkl
COOR FC rotated_p1.fc
COOR TR 8.7 14.7 25.6
COOR FL R
DIRE T
FUNC SFCA
STOP
