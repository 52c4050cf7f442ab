TITL 1CBS real data: search for the deposited position
PRIN search.prt
CELL 45.65 47.56 77.61
SYMM 19
RESO 8 4
FOBS 1cbs_fobs.hkl
SIZE -1
COOR FO PDB
COOR IN 1cbs_real_model.pdb
COOR RO 74.9147 77.4789 183.677
COOR FL R
SLIM 1 0 0.5 0.02
SLIM 2 0 0.5 0.02
SLIM 3 0 0.5 0.02
FUNC F1F1
PEAK 2.0 5
STOP
