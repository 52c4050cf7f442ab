COMM Cells and operators of crystals A and B; no task is asked for
SELF F
CROS F
ACEL 61.2 61.2 97.5 90 90 120
ASYM P3121
BCEL 40 50 60 90 100 90
BSYM X,Y,Z
BSYM -X,1/2+Y,-Z
