COMM The 32 group from a three-fold along z and a two-fold along x
SELF F
CROS F
LOCS 0 0 120 3
LOCS 0 90 180 2
