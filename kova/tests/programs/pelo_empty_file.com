! An empty PELO file: a fatal naming the file after the command listing, exit 1 (no map of
! start values reported).
TITL Import of an empty PELO map
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
PELO empty.pel
STOP
