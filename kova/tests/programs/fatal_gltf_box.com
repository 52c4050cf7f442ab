! A GLTF box of 601 x 601 x 601 positions is more than the 9000000 points the
! map holds: the run ends with the fatal message before any position is scored,
! and the rigid.pdb of an earlier run is left as it was.
TITL GLTF with too many search positions
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 90 100 110 90 90 90
BSYM P1
BOBS crystal.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
EULE ZYZ
LOCS 0.75 0.4330127 0.5 2 V
SLIM 1 10 30 5
SLIM 2 40 60 5
SLIM 3 100 120 5
PEAK 3 10
COOR IN model.pdb
GLTF RFPE 1
GLTF RADI 150
GLTF SLIM 1 -150 150 0.5
GLTF SLIM 2 -150 150 0.5
GLTF SLIM 3 -150 150 0.5
STOP
