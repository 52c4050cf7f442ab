! The PELO map of docs/kova-translation-functions.md (examples/data/
! twofold_section.pel, here TWOFOLD) cut after "    180.00     90." of its last
! record: read with blanks, 0 would stand on (0, 90). The run ends naming the
! file and the record.
TITL A two-fold section cut inside its last record
SANG P
SLIM 1 0 90 10
SLIM 2 0 90 10
SLIM 3 180 180 10
PELO TWOFOLD
PEAK 3 5
STOP
