! far.fc: a calculated-term file whose format reads h, k and l through F
! fields; its second record holds an h of 3E+22, beyond the integer range.
! The run ends naming the file, the record and the field.
TITL An index beyond the integer range in a calculated-term file
CELL 30 35 40 90 100 90
SYMM P21
RESO 10 4
COOR FC far.fc (3F8.0, 2F8.2)
COOR FL T
FUNC SFCA
STOP
