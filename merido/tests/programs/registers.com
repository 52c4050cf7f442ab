! Register numbers outside a command's range fall back to register 11 or do
! nothing
MI 0 -1 0 1 0 0 0 0 1 1
MI 2 0 0 0 2 0 0 0 2 2
MM 1 2 11
MM 11 1
MM 1 2 0
ME 3 99
ME 12 1
PM 12
PM 3
AI 370 -30 720
AI 10 20 30 P XYK 4
AE 5 4
AE 6
PA 4
VI 1 2 3 10
VI 4 5 6 11
VE 7
PV 7
VN 0
VN 7
CE 50 60 70
OM AXABZ 11
CE 50 60 70 0 100
OM
CE 10 20
PM 11
AV
AV 4
VA 7 P XZK 0
EN
PV
