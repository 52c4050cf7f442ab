TITL Salt bridges without a molecule: nothing to test
CELL 45.65 47.56 77.61 90 90 90
SYMM 19
COOR SA 4.5
STOP
