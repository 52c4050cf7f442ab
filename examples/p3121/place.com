! The placement from the map of cross_symr.com (cross.map): zu searches its
! five highest peaks. On this small crystal it fails: the 30-residue model at
! 10 to 5 Angstrom gives the cross-rotation function too few large terms
! (53) to peak at the true orientation, ZYZ (20, 50, 110).
PRIN rfma.prt
TITL P3121 test crystal: five orientations from a map with SYMR
CELL 42 42 50 90 90 120
SYMM P3121
RESO 10 5
FOBS test_p3121.hkl
COOR FO PDB
COOR IN test_model.pdb
COOR FL R
FUNC RFMA 3.0 1.0 5
FUNC RFFI cross.map
STOP
