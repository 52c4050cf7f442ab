title Translation search for the test crystal
PRIN cells.prt
comm  the crystal cell, angles partly given as cosines
CELL 50 60 70 90 -0.5 0.5
! a comment line

MODE 40.0 50.0 60.0
ORTH BYBCX
LATT C
symm x, y, z
SYMM -X,Y+1/2,-Z      ! a two-fold screw along b
RESO 20 4.0
STOP
CELL 1 2 3
