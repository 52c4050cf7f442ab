! A zero vector gives no direction angles
VA 5
! A longer vector gives the angles of its direction
VI 0 3 -3 6
VA 6 P XYK 6
! Two vectors whose normalised product rounds above 1 still give an angle
VI 1 0 3 5
VV 5 5
! A cell that cannot close gives no orthogonalisation matrix
CE 10 10 10 30 30 100
OM
OM AXABZ
CE 10 10 10 130 130 130
OM Y3XYC
PM 11
! A command file that cannot be read is given up
@@ folder
PA 1
