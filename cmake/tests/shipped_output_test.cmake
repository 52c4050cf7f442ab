# Tests that a file shipped in examples/data/ is what its shipped job makes: runs PROGRAM on JOB
# (relative to the project folder) in a fresh folder holding the shipped input INPUT, and compares
# the file OUTPUT it writes with examples/data/OUTPUT, which the manual's examples read. Invoked
# with -DSOURCE (the project folder), -DPROGRAM, -DJOB, -DINPUT, -DOUTPUT and -DWORK (a folder of
# this test's own).
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/examples/data/${INPUT} DESTINATION ${WORK})
get_filename_component(program_name ${PROGRAM} NAME)
get_filename_component(job_name ${JOB} NAME_WE)
execute_process(COMMAND ${PROGRAM}
  INPUT_FILE ${SOURCE}/${JOB}
  OUTPUT_FILE ${WORK}/${job_name}.log
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${program_name} < ${JOB} ended with status ${status}; see ${WORK}/${job_name}.log")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${WORK}/${OUTPUT} ${SOURCE}/examples/data/${OUTPUT}
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "examples/data/${OUTPUT} is not what ${JOB} makes "
    "(${WORK}/${OUTPUT}): remake it with ${program_name}")
endif()
file(REMOVE_RECURSE ${WORK})
