! A stored map cut inside its last row: the reading error naming the file, status 1; the
! missing values are never read as 0.
PRIN listing.prt
PEAK 2 20 cut.map
STOP
