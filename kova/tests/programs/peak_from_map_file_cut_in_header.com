! A stored map cut inside a symmetry card of its header (a write that stopped on a full disk):
! the reading error naming the file, not a symmetry message, and status 1.
TITL Peaks of a cut map
PEAK 3 10 cut.map
STOP
