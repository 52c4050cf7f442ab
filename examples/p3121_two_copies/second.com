! The second placement, on the map of cross_symr.com: the copy that place.com
! put first, ZYZ (0, 35, 255) at (0.500, 0.840, 0.198), is fixed (molecule 2,
! flag T) and the model is searched again in every orientation of the map
! down to 2 sigma, up to 50.
PRIN second.prt
TITL P3121 two-copy crystal: the second copy, the first fixed
CELL 78 78 132 90 90 120
SYMM P3121
RESO 8 4
FOBS p3121_two_copies.hkl
COOR FO PDB
COOR IN 1cbs_search_model.pdb
COOR RO 0 35 255
COOR TR 0.500 0.840 0.198 DF
COOR FL T
COOR ST 2
COOR IN 1cbs_search_model.pdb
COOR FL R
FUNC RFMA 2.0 1.0 50
FUNC RFFI cross.map
STOP
