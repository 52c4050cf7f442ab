! The search model's calculated data in a P1 box, made by zu from its
! coordinates for the cross-rotation function (cross.com): the model
! unrotated at the origin of an 80 Angstrom box, 30 to 3.5 Angstrom.
! Records h, k, l, F, phase (3i4,3f8.2); kova reads the phase columns
! as a blank sigma with AFOR (3I4, F8.2, 20X, F8.2).
PRIN model_box.prt
TITL 1CBS search model in a P1 box
CELL 80 80 80 90 90 90
SYMM 1
RESO 30 3.5
COOR FO PDB
COOR IN 1cbs_search_model.pdb
COOR FL T
FUNC SFCA model_p1box.hkl
STOP
