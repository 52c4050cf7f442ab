COMM Orientations related to a test orientation, locked self-rotation function
ACEL 50 60 70 90 90 90
ASYM P21
LOCS 0 90 180 2
LOCA 0 90 0
SLIM 1 0 180 30
SLIM 2 0 180 30
SLIM 3 0 180 30
