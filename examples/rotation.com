! The rotation of the synthetic P212121 test crystal's molecule (ZYZ 20, 50, 110) in every
! convention, its axis, and the orthogonalisation of that crystal's cell.
AM 20 50 110 E ZYZ 1
MA 1 E ZXZ 2
MA 1 P XZK 3
MA 1 P XYK 4
PA 0
PM 1
AV 3
CE 60 70 80 90 90 90
OM
EN
