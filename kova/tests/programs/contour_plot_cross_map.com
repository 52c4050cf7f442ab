! The stored cross-rotation map contoured from 2 to 6 r.m.s. deviations above
! its average in thin lines and from 7 to 10 in thick ones: a page for each of
! the five sections holding the top peaks.
PEAK 3 10 cross.map
CNTF cross.ps
CNTL 2 6 1
CNTL 7 10 1 3
STOP
