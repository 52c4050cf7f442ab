# Tests the shipped example jobs: every line fits the 80 columns the programs read, and the
# tutorial shows each job that run-example runs exactly (without its comment lines), so that its
# tested blocks are the shipped jobs. Invoked with -DSOURCE (the project folder).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../manual_blocks.cmake)

set(failures "")
string(REPEAT "[^\n]" 81 longer_than_80)

# The blocks of the tutorial, as texts.
set(tutorial ${SOURCE}/docs/tutorial.md)
manual_example_blocks(${tutorial} blocks)
set(block_texts "")
foreach(block IN LISTS blocks)
  string(REPLACE ":" ";" fields "${block}")
  list(GET fields 0 line)
  manual_example_text(${tutorial} ${line} text)
  string(MD5 digest "${text}")
  list(APPEND block_digests ${digest})
endforeach()

file(GLOB jobs ${SOURCE}/examples/1cbs/*.com)
file(READ ${SOURCE}/examples/run-example runner)
foreach(job IN LISTS jobs)
  get_filename_component(name ${job} NAME)
  file(READ ${job} text)
  if(text MATCHES "${longer_than_80}[^\n]*")
    list(APPEND failures "${name}: a line longer than 80 columns: ${CMAKE_MATCH_0}")
  endif()
  if(NOT runner MATCHES "1cbs/${name}")
    continue()
  endif()
  # The job without its comment lines (those that start with "!").
  string(REGEX REPLACE "(^|\n)![^\n]*" "" commands "${text}")
  string(REGEX REPLACE "^\n+" "" commands "${commands}")
  string(MD5 digest "${commands}")
  if(NOT digest IN_LIST block_digests)
    list(APPEND failures "${name}: the tutorial has no kova block with exactly its commands")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "shipped examples:\n  ${report}")
endif()
