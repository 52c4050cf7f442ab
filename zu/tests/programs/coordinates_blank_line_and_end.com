! examples/data/small_model.pdb, and the same 20 atoms as zu writes them in the
! WH layout (small.wh) followed by an empty line and an END record. Neither is
! an atom: both readings give 20 atoms and the same centre (an atom at the
! origin once moved it by about 0.75 A).
TITL Blank lines and END records are no atoms
CELL 40 50 60 90 90 90
COOR FO PDB
COOR IN small_model.pdb
COOR ST 2
COOR FO WH
COOR IN small.wh
STOP
