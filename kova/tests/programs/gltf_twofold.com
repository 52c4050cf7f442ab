! Two copies of the model related by a proper two-fold along (0.75, 0.433, 0.5) in a P1 crystal,
! copy 1 at ZYZ (20, 50, 110) and t = (-15, 12, 3) A from the axis (made by
! kova/tests/data/make_gltf_twofold.py). A cross-rotation function around the true orientation,
! then the locked translation function by transforms with the packing test: its top peaks lie on
! the ridge along the axis through t, and the copies go to rigid.pdb.
TITL GLTF: two copies related by a two-fold in a P1 crystal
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
GLTF PACK T
GLTF OUTP 2 3
STOP
