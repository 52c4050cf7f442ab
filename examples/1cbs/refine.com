! P1PC refinement of the top cross-rotation peak near the true orientation of
! the 1CBS search model (the example of docs/kova-models-and-p1pc.md): the
! refined model is written to rigid.pdb, which zu's FUNC RFPC places.
TITL P1PC refinement of the 1CBS search model against the real data
CROS T
ACEL 80 80 80 90 90 90
ASYM P1
AOBS model_p1box.hkl
AFOR (3I4, F8.2, 20X, F8.2)
BCEL 45.65 47.56 77.61 90 90 90
BSYM P212121
BOBS 1cbs_fobs.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
SLIM 1 60 90 5
SLIM 2 65 90 5
SLIM 3 170 195 5
PEAK 3 5
COOR IN 1cbs_search_model.pdb
P1PC 1
STOP
