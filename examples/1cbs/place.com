! Placement: zu takes the eight highest peaks of kova's cross-rotation map
! (cross.map, written by cross.com), turns the search model into each
! orientation, finds its best translation in the 1CBS crystal and scores it.
! The right orientation places the model at its deposited position.
PRIN place.prt
TITL 1CBS: the search model placed from the cross-rotation map
CELL 45.65 47.56 77.61
SYMM P212121
RESO 8 4
FOBS 1cbs_fobs.hkl
COOR FO PDB
COOR IN 1cbs_search_model.pdb
COOR FL R
FUNC RFMA 3.0 1.0 8
FUNC RFFI cross.map
STOP
