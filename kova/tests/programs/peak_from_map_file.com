! The peaks of the stored cross-rotation map listed again without recomputing
TITL Peaks of a stored map
PEAK 3 10 cross.map
STOP
