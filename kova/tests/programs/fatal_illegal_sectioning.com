comment lines and warnings come before the fatal one
GROU 7 1 10
GLTF SHORT 1
RSRF Q 1 2 3
CXTA CEL 10 20 30
SECT 11
SECT 312
