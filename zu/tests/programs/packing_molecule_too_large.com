TITL The searched molecule is larger than the cell
CELL 20 20 20 90 90 90
SYMM 1
SIZE 25
FUNC PACK
STOP
