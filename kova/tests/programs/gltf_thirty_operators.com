! Thirty local-symmetry operators (a 30-fold axis along c, given as a 12-degree turn): GLTF
! switches to direct summation with a warning. The rotation-function grid points above -0.9
! times the maximum (both of them) are the orientations; a box of two positions each, where the
! thirty copies always clash: no peaks, no model (rigid.pdb is not made),
! and the run ends with a warning and status 1.
TITL GLTF with thirty local-symmetry operators
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 60 64 72 90 90 90
BSYM P1
BOBS crystal.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
RCUT -10000
EULE ZYZ
LOCS 0 0 1 12 V
SLIM 1 20 25 5
SLIM 2 50 50 5
SLIM 3 110 110 5
COOR IN model.pdb
GLTF RFPE -0.9
GLTF RADI 20
GLTF SLIM 1 -8 -6 2
GLTF SLIM 2 0 0 2
GLTF SLIM 3 0 0 2
GLTF OUTP 2 1
STOP
