TITL Test run
! just a comment

   
RES 3
XXXX
SLIM 1 0 90
RADI 20
