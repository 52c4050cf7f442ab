! One rotation, ZYZ (10, 20, 30), in every convention and back to its matrix
AM 10 20 30 E ZYZ 1
MA 1 E ZYZ 1
MA 1 E ZXZ 2
MA 1 P XZK 3
MA 1 P XYK 4
PA 0
AM 2
AM 3
AM 4
PM 0
! Products and inverses: the transpose of a rotation is its inverse
ME 5 1
TM 5
MM 1 5 6
IM 5
IM 1
MM 1 5
! Vectors: a quarter turn about z applied to x, the angle between them, the axis
! of matrix 1
VM 0 0 2 90 7
VI 1 0 0 1
MV 7 1 2
VV 1 2
VA 2
AV 3
EM 1
EM 1 7
! Orthogonalisation matrices of each code
CE 50 60 70 80 95 105
OM
OM axabz 2
OM CZBCX 3
CE 40 40 40 75 75 75
OM Y3XYC 4
CE 10 10 10
OM BYBCX 5
PM 0
ST
