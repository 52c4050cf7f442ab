RESO 10 3.5                                                                     4.0
RADI 20                                                                             
STOP
