! model.pdb: a search model whose third atom has y = -1.0E+30, which an F8.3
! field holds; its density was once placed at grid indices beyond the integer
! range. The run ends naming the file and the record when GLTF reads it.
TITL GLTF with a model coordinate beyond any crystal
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
SLIM 1 10 30 10
SLIM 2 40 60 10
SLIM 3 100 120 10
PEAK 3 10
COOR IN model.pdb
GLTF RFPE 1
STOP
