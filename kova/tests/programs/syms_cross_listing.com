TITL Orientations related by the symmetry of both crystals
CROS T
ACEL 50 60 70 90 90 90
ASYM P212121
BCEL 40 50 60 90 100 90
BSYM X,Y,Z
BSYM -X,Y+1/2,-Z
SYMS 10 20 30
SYMS 0 90 0
STOP
