! The first placement: zu searches the five highest peaks of the map that
! cross.com or cross_symr.com wrote (cross.map), each orientation's best
! translation scored against the data.
PRIN place.prt
TITL P3121 two-copy crystal: five orientations of the map
CELL 78 78 132 90 90 120
SYMM P3121
RESO 8 4
FOBS p3121_two_copies.hkl
COOR FO PDB
COOR IN 1cbs_search_model.pdb
COOR FL R
FUNC RFMA 3.0 1.0 5
FUNC RFFI cross.map
STOP
