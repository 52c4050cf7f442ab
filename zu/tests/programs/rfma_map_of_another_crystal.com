TITL RF map whose crystal B is the model box: the crystals were swapped in kova
CELL 60 70 80
SYMM 19
RESO 10 4
FOBS p212121_1mol.hkl
COOR FO PDB
COOR IN p212121_1mol_model.pdb
COOR FL R
FUNC RFMA 0.5 1.0 3
FUNC RFFI rf_crystals_swapped.map
PRIN zu.prt
STOP
