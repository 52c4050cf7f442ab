! PEAK names the stored map, then MAPF another file: MAPF's name
! replaces PEAK's, with a warning, and the map is read from copy.map,
! which is not there
PRIN listing.prt
PEAK 2 20 stored.map
MAPF copy.map
STOP
