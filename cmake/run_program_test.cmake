# Runs one whole-program test case (see program_tests.cmake). Invoked with -DPROGRAM, -DCASE, -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(IS_DIRECTORY ${CASE}.inputs)
  file(GLOB inputs ${CASE}.inputs/*)
  file(COPY ${inputs} DESTINATION ${WORK})
endif()
# CASE.inputs.list: shared data files, one "source name" pair a line (source relative to the
# case's folder), copied into the run folder under that name.
if(EXISTS ${CASE}.inputs.list)
  get_filename_component(case_folder ${CASE} DIRECTORY)
  file(STRINGS ${CASE}.inputs.list shared_inputs)
  foreach(entry IN LISTS shared_inputs)
    separate_arguments(pair UNIX_COMMAND "${entry}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    configure_file(${case_folder}/${source} ${WORK}/${name} COPYONLY)
  endforeach()
endif()

execute_process(COMMAND ${PROGRAM}
  WORKING_DIRECTORY ${WORK}
  INPUT_FILE ${CASE}.com
  OUTPUT_FILE ${WORK}/terminal.log
  ERROR_FILE ${WORK}/stderr.log
  RESULT_VARIABLE status
  TIMEOUT 600)

set(expected_status 0)
if(EXISTS ${CASE}.expected/status)
  file(STRINGS ${CASE}.expected/status expected_status LIMIT_COUNT 1)
endif()

set(masks "")
if(EXISTS ${CASE}.expected/mask)
  file(STRINGS ${CASE}.expected/mask masks)
endif()

function(masked_text path out)
  file(READ ${path} text)
  foreach(mask IN LISTS masks)
    string(REGEX REPLACE "${mask}" "<masked>" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
if(NOT "${status}" STREQUAL "${expected_status}")
  list(APPEND failures "exit status ${status}, expected ${expected_status}")
endif()

file(GLOB expected_files RELATIVE ${CASE}.expected ${CASE}.expected/*)
list(REMOVE_ITEM expected_files status mask)
foreach(name IN LISTS expected_files)
  if(NOT EXISTS ${WORK}/${name})
    list(APPEND failures "${name} was not written")
    continue()
  endif()
  masked_text(${CASE}.expected/${name} expected_text)
  masked_text(${WORK}/${name} actual_text)
  if(NOT expected_text STREQUAL actual_text)
    list(APPEND failures "${name} differs")
    file(WRITE ${WORK}/${name}.expected-masked "${expected_text}")
    file(WRITE ${WORK}/${name}.actual-masked "${actual_text}")
    execute_process(COMMAND diff -u ${WORK}/${name}.expected-masked ${WORK}/${name}.actual-masked)
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "${CASE}:\n  ${report}\n(run folder: ${WORK})")
endif()
