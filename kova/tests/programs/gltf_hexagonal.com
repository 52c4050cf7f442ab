! The model's P1 box against a P61 crystal (cell 63.4 63.4 83.8 90 90 120)
! holding two copies of the model related by a two-fold along (0.75, 0.433,
! 0.5), copy 1 at ZYZ (20, 50, 110) and t = (-15, 12, 3) A from the axis (made
! by kova/tests/data/make_p61_two_copies.py). The model grid must hold the P1
! expansion of the hexagonal crystal (|h| + |k| beyond the file's indices). The
! locked translation function over a small box around t: its top peaks lie on
! the ridge along the axis through t.
TITL GLTF of the model box against a P61 crystal of two copies
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 63.4 63.4 83.8 90 90 120
BSYM 169
BOBS crystal.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
EULE ZYZ
LOCS 0.75 0.4330127 0.5 2 V
SLIM 1 15 25 5
SLIM 2 45 55 5
SLIM 3 105 115 5
PEAK 3 5
COOR IN model.pdb
GLTF RFPE 1
GLTF SLIM 1 -18 -12 1.5
GLTF SLIM 2 9 15 1.5
GLTF SLIM 3 0 6 1.5
GLTF OUTP 2 1
STOP
