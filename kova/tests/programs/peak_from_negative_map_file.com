! The stored cross-rotation map of peak_from_map_file with every value v above
! -999 made negative, round((v - 1000) / 2) - 1 (skipped points stay -999).
! The map is shifted and scaled to run from 0 to 1000: the peaks lie at the
! same grid points as in the original listing, none is listed at -998 and no
! point is lost. negative.map was made from cross.map with python3:
!   import sys; data = False
!   for line in open('cross.map').read().splitlines():
!       data = data or line.startswith('  Section')
!       if data and line.strip() and not line.startswith('  Section'):
!           v = [int(line[6 + i:10 + i]) for i in range(0, len(line) - 6, 4)]
!           line = line[:6] + ''.join('%4d' % (x if x <= -999
!                  else int(round((x - 1000) / 2)) - 1) for x in v)
!       sys.stdout.write(line + '\n')
TITL Peaks of a stored map whose values are all negative
PEAK 3 10 negative.map
STOP
