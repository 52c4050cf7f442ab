TITL Peaks of an imported map
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
PELO pelomap
PEAK 3 10
STOP
