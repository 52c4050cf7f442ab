@@ missing.com
@@ set.com
PA 11
@@ ends.com
PV 1
