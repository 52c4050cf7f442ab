title Self rotation of crystal A
RESO 10 3.5
radius 25    ! a comment after the command
PRIN self.prt
