! model.fc: FUNC SFCA model.fc of the same crystal, RESO and FOBS with the
! search model at its solution (COOR RO 74.9147 77.4789 183.677,
! COOR TR 17.68288 20.80872 27.60542, COOR FL T, DIRE T); read back, the
! same file comes out.
TITL A file written with observed data read back as a fixed molecule
CELL 45.65 47.56 77.61 90 90 90
SYMM P212121
RESO 8 6
FOBS 1cbs_fobs.hkl
COOR FC model.fc (3I4, 8X, 2F8.2)
COOR FL T
FUNC SFCA again.fc
STOP
