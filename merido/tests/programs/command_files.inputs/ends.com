PA 11
End of the run
PV 1
