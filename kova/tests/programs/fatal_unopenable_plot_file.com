! A plot file in a folder that does not exist: the peaks are listed, then the
! run ends with a message naming the file (status 1).
PEAK 3 10 cross.map
CNTF no_such_folder/cross.ps
CNTL 2 6 1
STOP
