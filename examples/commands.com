TITL Example: commands of a self-rotation run
RESO 10.0 3.5
RADI 25
CUTO 1.5
BOXS 3 3 3
PEAK 3.0 20
STOP
