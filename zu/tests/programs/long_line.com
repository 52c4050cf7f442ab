RESO 10 3.5                                                                     4.0
RESO 10 3.5                                                                         
STOP
