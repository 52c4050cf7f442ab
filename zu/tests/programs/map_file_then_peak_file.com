! MAPF names a file to write, then PEAK the stored map: PEAK's name
! replaces MAPF's, with a warning; the stored map is read and listed,
! and no map file is written
PRIN listing.prt
MAPF copy.map
PEAK 2 20 stored.map
STOP
