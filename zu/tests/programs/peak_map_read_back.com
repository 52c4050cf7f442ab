PRIN listing.prt
PEAK 2 20 stored.map
STOP
