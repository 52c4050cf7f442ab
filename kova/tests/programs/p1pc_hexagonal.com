! The model's P1 box against a P61 crystal (cell 63.4 63.4 83.8 90 90 120)
! holding two copies of the model, copy 1 at ZYZ (20, 50, 110) (made by
! kova/tests/data/make_p61_two_copies.py). The P1 expansion of a hexagonal
! crystal reaches |h| + |k|, beyond the indices of its file: the model grid must
! hold the expanded terms. P1PC of the top peak ends about 1 degree from R.
TITL P1PC of the model box against a P61 crystal of two copies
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
SLIM 1 15 25 5
SLIM 2 45 55 5
SLIM 3 105 115 5
PEAK 3 5
COOR IN model.pdb
P1PC 1 6 1.0
STOP
