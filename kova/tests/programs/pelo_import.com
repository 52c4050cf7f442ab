! A PELO map with two maxima, 333 at (10, 20, 30) and 111 at (40, 0, 10), on
! the SLIM grid; one point has no record and the file ends with an empty line.
! The peaks are listed with heights 999 and 333; the missing point is skipped.
TITL Import of a PELO map
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
PELO rf.pel 1234 567
PEAK 3 5
MAPF imported.map
STOP
