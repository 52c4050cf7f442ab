! examples/data/test_p3121.hkl as a full disk leaves it: the file ends after
! "   2   1   9  136" of its last record (whole, the record holds F 136.67).
! Read with the blanks of a short line, F was 1.36; the run ends naming the
! file, the record and the field.
TITL A reflection file cut inside its last record
ACEL 42 42 50 90 90 120
ASYM P3121
AOBS test_p3121.hkl
AFOR (3I4, 2F8.2)
RESO 10 5
RADI 18
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
STOP
