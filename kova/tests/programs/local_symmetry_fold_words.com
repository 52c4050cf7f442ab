! Fold words that give no fold: a P axis keeps its rotation and takes its fold
! from it (two perpendicular two-folds, so four operators, 222); a V axis has
! none and is dropped with a warning that says why.
ACEL 50 60 70 90 90 90
ASYM P21
LOCS 30 60 180 0.5 P
LOCS 30 150 180 360 P
LOCS 0 0 1 360 V
LOCA 0 90 0
SLIM 1 0 180 30
SLIM 2 0 180 30
SLIM 3 0 180 30
STOP
