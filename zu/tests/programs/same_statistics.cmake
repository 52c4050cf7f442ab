# Checks that two whole-program cases end with the same agreement statistics: the GTSTAT lines
# of their expected terminal logs (each log is itself checked against its run) must be equal.
#   cmake -DFIRST=dir/CASE1 -DSECOND=dir/CASE2 -P same_statistics.cmake
file(STRINGS ${FIRST}.expected/terminal.log first REGEX "GTSTAT>")
file(STRINGS ${SECOND}.expected/terminal.log second REGEX "GTSTAT>")
list(LENGTH first count)
if(count EQUAL 0)
  message(FATAL_ERROR "no GTSTAT lines in ${FIRST}.expected/terminal.log")
endif()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "statistics differ:\n${first}\n${second}")
endif()
