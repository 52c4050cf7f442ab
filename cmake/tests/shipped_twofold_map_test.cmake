# Tests that the shipped self-rotation map is what its shipped kova job makes: runs KOVA on
# examples/1cbs/twofold.com in a fresh folder holding the 1CBS data and compares the map it writes
# with examples/data/1cbs_twofold.map, which the manual's PEAK and plot examples read. Invoked
# with -DSOURCE (the project folder), -DKOVA (the program) and -DWORK (a folder of this test's
# own).
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/examples/data/1cbs_fobs.hkl DESTINATION ${WORK})
execute_process(COMMAND ${KOVA}
  INPUT_FILE ${SOURCE}/examples/1cbs/twofold.com
  OUTPUT_FILE ${WORK}/twofold.log
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kova < examples/1cbs/twofold.com ended with status ${status}; see ${WORK}/twofold.log")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${WORK}/1cbs_twofold.map ${SOURCE}/examples/data/1cbs_twofold.map
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "examples/data/1cbs_twofold.map is not what examples/1cbs/twofold.com makes "
    "(${WORK}/1cbs_twofold.map): remake it with kova")
endif()
file(REMOVE_RECURSE ${WORK})
