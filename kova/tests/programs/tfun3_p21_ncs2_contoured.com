! The translation map of the P21 two-copy crystal (TFUN type 3, first copy at
! (0.1, 0.25, 0.2)) contoured on the section a = 0.542 next to the second copy
! at (0.55, 0.25, 0.55): b across, c down, labels in grid units.
TITL TFUN type 3: the second copy of the P21 crystal
ACEL 60 80 70 90 100 90
ASYM P21
RESO 10 4
RADI 25
AOBS ncs.hkl
AFOR (3I4, 3F8.2)
SANG P
POLA XZK
TFUN 3 30 60 180 0.1 0.25 0.2
PEAK 3 12
CNTF tfun.ps
CNTL 2 6 1
CNTS 27 27
STOP
