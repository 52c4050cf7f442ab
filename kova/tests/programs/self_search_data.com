COMM Self search on crystal A's data: reading, large terms, expansion
COMM (the synthetic one-molecule P212121 data, a subset to 8 A)
ACEL 60 70 80 90 90 90
ASYM P212121
RESO 20 8
NSHE 3
AOBS fobs.hkl
AFOR (3I4, 2F8.2)
GEVA 4
STOP
