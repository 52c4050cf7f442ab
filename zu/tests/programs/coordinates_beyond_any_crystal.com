! far.pdb: a model whose third atom has x = 1.0E+308, which an F8.3 field
! holds. Its structure factors were once written as NaN with a normal end;
! the run ends naming the file and the record.
TITL A coordinate beyond any crystal
CELL 30 35 40 90 100 90
SYMM P21
RESO 10 4
COOR FO PDB
COOR IN far.pdb
COOR FL R
FUNC SFCA
STOP
