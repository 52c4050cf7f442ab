! Crystal A the model box, crystal B the two-copy P21 crystal: the copies'
! rotations ZYZ (30, 40, 50) and (30, 80, 230) imply the NCS two-fold at polar
! XZK (30, 60, 180), where B's self-rotation function is far above that of the
! pairs with a wrong third solution.
TITL Relations among cross-rotation solutions
ACEL 80 80 80 90 90 90
ASYM P1
AOBS box.hkl
AFOR (3I4, 2F8.2)
BCEL 60 80 70 90 100 90
BSYM P21
BOBS ncs.hkl
BFOR (3I4, 2F8.2)
RESO 10 4
RADI 25
XCOR T
ANGL 30 40 50 E
ANGL 30 80 230 E
ANGL 100 70 10 E
STOP
