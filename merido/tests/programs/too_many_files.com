@@ loop.com
PV 1
