PRIN peaks.prt
PEAK 1.0 10 tf.map
STOP
