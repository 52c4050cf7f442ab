# Tests the shipped example jobs: every line fits the 80 columns the programs read, the tutorial
# shows each job that run-example runs exactly (without its comment lines), so that its tested
# blocks are the shipped jobs, and the README's peak table is the tutorial's quoted table of the
# cross-rotation job, line for line, so that the tutorial's test checks the README's figures too.
# Invoked with -DSOURCE (the project folder).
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
  list(APPEND block_lines ${line})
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
  list(FIND block_digests ${digest} found)
  if(found EQUAL -1)
    list(APPEND failures "${name}: the tutorial has no kova block with exactly its commands")
  elseif(name STREQUAL "cross.com")
    list(GET block_lines ${found} cross_block)
  endif()
endforeach()

# The tutorial's quote of cross.prt under the example of cross.com: its one quoted block of more
# than one line (a figure quoted in the prose is a group of one line; a later example that reads
# the files of cross.com quotes under its own block).
manual_page_quotes(${tutorial} quotes)
# The lines of one quoted block follow one another in the list: a group met twice in a row holds
# more than one line.
set(table_groups "")
set(previous "")
foreach(quote IN LISTS quotes)
  if(DEFINED cross_block AND quote MATCHES "^${cross_block}:([0-9]+):[0-9]+:cross\\.prt:")
    if(CMAKE_MATCH_1 STREQUAL previous AND NOT CMAKE_MATCH_1 IN_LIST table_groups)
      list(APPEND table_groups ${CMAKE_MATCH_1})
    endif()
    set(previous ${CMAKE_MATCH_1})
  endif()
endforeach()
list(LENGTH table_groups group_count)
set(tutorial_table "")
if(group_count EQUAL 1)
  foreach(quote IN LISTS quotes)
    if(quote MATCHES "^${cross_block}:${table_groups}:[0-9]+:cross\\.prt:(.*)$")
      list(APPEND tutorial_table "${CMAKE_MATCH_1}")
    endif()
  endforeach()
else()
  list(APPEND failures "tutorial.md: no single quoted block of cross.prt under the cross.com example (the peak table)")
endif()

# The README's table: its indented block that starts with the heading "No. ... Height".
manual_read_lines(${SOURCE}/README.md readme_lines)
set(readme_table "")
set(inside FALSE)
foreach(line IN LISTS readme_lines)
  string(STRIP "${line}" stripped)
  if(NOT inside AND line MATCHES "^    " AND stripped MATCHES "^No\\. .*Height")
    set(inside TRUE)
  elseif(inside AND NOT stripped STREQUAL "" AND NOT line MATCHES "^    ")
    break()
  endif()
  if(inside AND NOT stripped STREQUAL "")
    list(APPEND readme_table "${stripped}")
  endif()
endforeach()
if(NOT readme_table STREQUAL tutorial_table)
  string(REPLACE ";" "\n    " readme_shown "${readme_table}")
  string(REPLACE ";" "\n    " tutorial_shown "${tutorial_table}")
  foreach(shown readme_shown tutorial_shown)
    manual_decode_line("${${shown}}" ${shown})
  endforeach()
  list(APPEND failures "README.md: the peak table is not the one tutorial.md quotes from cross.prt\n"
                       "  README.md:\n    ${readme_shown}\n  tutorial.md:\n    ${tutorial_shown}")
endif()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "shipped examples:\n  ${report}")
endif()
