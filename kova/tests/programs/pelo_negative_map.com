! A PELO map whose values all lie between -5 and -2: -2 at (first, second,
! third angle) = (20, 30, 10), -3.5 at (40, 0, 20), elsewhere between -5 and
! -4.7. The map is shifted and scaled to run from 0 to 999 instead of being
! multiplied by 999/|maximum| (which put every point at -998 and listed each
! as a peak): the two maxima are the two peaks, 999.00 and 499.50.
! negative.pel was made with python3:
!   for t3 in range(0, 41, 10):
!     for t2 in range(0, 41, 10):
!       for t1 in range(0, 41, 10):
!         p = (t1, t2, t3)
!         v = -5 + 3 * (1 if p == (20, 30, 10) else 0.5 if p == (40, 0, 20)
!                       else 0.1 * ((t1 + t2 + t3) % 7) / 7)
!         print('%10.2f%10.2f%10.2f%20.4f' % (t3, t2, t1, v))
TITL A PELO map whose values are all negative
SLIM 1 0 40 10
SLIM 2 0 40 10
SLIM 3 0 40 10
PELO negative.pel
PEAK 3 5
STOP
