TITL Peaks of the stored map
PEAK 2 10 cross.map
STOP
