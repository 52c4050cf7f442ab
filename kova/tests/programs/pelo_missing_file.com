! A PELO file that is not there ends the run after the command listing, exit 1.
TITL Import of a missing PELO map
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
PELO nothere.pel
STOP
