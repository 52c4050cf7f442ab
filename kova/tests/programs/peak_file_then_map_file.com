! PEAK names the stored map, then MAPF another file: MAPF's name
! replaces PEAK's, with a warning, and the map is read from copy.map,
! which is not there
PEAK 3 10 cross.map
MAPF copy.map
STOP
