VI 1 1 1
@@ loop.com
