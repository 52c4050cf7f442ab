! Makes examples/data/1cbs_twofold.map, the stored map that the manual reads
! back with PEAK: the two-fold section of the 1CBS self-rotation function at
! 10-degree steps. The grid has 190 points, too few for kova to set the low
! cut-off from a sample: RCUT -1000 lies below every value of the map, so that
! no point is skipped and all three two-folds of the crystal are in it.
TITL 1CBS: self-rotation function, two-fold section
ACEL 45.65 47.56 77.61 90 90 90
ASYM P212121
AOBS 1cbs_fobs.hkl
AFOR (3I4, 2F8.2)
RESO 8 4
RADI 20
RCUT -1000
SANG P
SLIM 1 0 180 10
SLIM 2 0 90 10
SLIM 3 180 180 10
MAPF 1cbs_twofold.map
PRIN twofold.prt
STOP
