! A stored map cut inside its last row: its missing values are not read as 0, nor a cut number
! as a smaller one; the reading error naming the file, and status 1.
TITL Peaks of a map cut in its values
PEAK 3 10 cut.map
STOP
