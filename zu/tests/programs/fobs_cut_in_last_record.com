! examples/data/test_p3121.hkl as a full disk leaves it: the file ends after
! "   2   1   9  136" of its last record (whole, the record holds F 136.67).
! Read with the blanks of a short line, F was 1.36; the run ends naming the
! file, the record and the field.
TITL An observed-reflection file cut inside its last record
CELL 42 42 50 90 90 120
SYMM P3121
RESO 10 5
FOBS test_p3121.hkl
COOR FO PDB
COOR IN test_model.pdb
COOR FL T
FUNC SFCA
STOP
