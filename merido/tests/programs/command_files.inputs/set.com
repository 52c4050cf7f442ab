  vi 1 2 3 4   ! a comment is not echoed
@@ nested.com
XY
PV 4
