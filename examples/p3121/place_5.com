! The placement from the map of cross_5.com (cross.map): zu searches its
! five highest peaks with the data from 10 to 5 Angstrom.
PRIN place.prt
TITL P3121 one-copy crystal: five orientations, 10 to 5 Angstrom
CELL 48 48 56 90 90 120
SYMM P3121
RESO 10 5
FOBS p3121_one_copy.hkl
COOR FO PDB
COOR IN test_model.pdb
COOR FL R
FUNC RFMA 3.0 1.0 5
FUNC RFFI cross.map
STOP
