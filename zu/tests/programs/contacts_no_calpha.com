TITL Contacts of a model without C-alpha atoms: nothing to count
CELL 45.65 47.56 77.61 90 90 90
SYMM 19
COOR FO PDB
COOR IN main_chain.pdb
COOR FL T
FUNC CONT
STOP
