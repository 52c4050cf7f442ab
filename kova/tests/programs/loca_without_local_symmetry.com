! LOCA without LOCS axes: no local symmetry, so no related orientation to
! list; the run ends with a warning and status 1.
ACEL 50 60 70 90 90 90
ASYM P21
LOCA 0 90 0
STOP
