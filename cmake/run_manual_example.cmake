# Runs one command example of the manual (see manual_examples.cmake). Invoked with -DPROGRAM,
# -DPAGE, -DLINE (the line of the opening fence), -DSTATUS (the expected exit status), -DDATA
# (the folder of shipped data) and -DWORK (the prefix of the run folder); with -DBEFORE_PROGRAM
# and -DBEFORE_JOB, that program first runs that job in the folder and must end with status 0.
# After the run, what the page quotes of it (see manual_page_quotes) is looked for in the run's
# standard output or in the named file of the run folder. A failed example keeps its run folder.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/manual_blocks.cmake)

manual_example_text(${PAGE} ${LINE} job)

# The programs read 80 columns of a command line: an example must fit them.
string(REPEAT "[^\n]" 81 longer_than_80)
if(job MATCHES "${longer_than_80}[^\n]*")
  message(FATAL_ERROR "${PAGE}:${LINE}: a command line longer than 80 columns:\n${CMAKE_MATCH_0}")
endif()

# A fresh folder of its own, with a random part so that no earlier run's files remain in it.
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 suffix)
set(folder ${WORK}-${suffix})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(GLOB data_files ${DATA}/*)
if(data_files)
  file(COPY ${data_files} DESTINATION ${folder})
endif()
file(WRITE ${folder}/job.com "${job}")

if(DEFINED BEFORE_PROGRAM)
  execute_process(COMMAND ${BEFORE_PROGRAM}
    WORKING_DIRECTORY ${folder}
    INPUT_FILE ${BEFORE_JOB}
    OUTPUT_FILE ${folder}/before.log
    ERROR_FILE ${folder}/before.err
    RESULT_VARIABLE status
    TIMEOUT 280)
  if(NOT "${status}" STREQUAL "0")
    file(READ ${folder}/before.log log)
    file(READ ${folder}/before.err errors)
    message(FATAL_ERROR "${PAGE}:${LINE}: the job run first, ${BEFORE_JOB}, ended with status ${status}\n"
                        "--- standard output\n${log}--- standard error\n${errors}(run folder kept: ${folder})")
  endif()
endif()

execute_process(COMMAND ${PROGRAM}
  WORKING_DIRECTORY ${folder}
  INPUT_FILE ${folder}/job.com
  OUTPUT_FILE ${folder}/job.log
  ERROR_FILE ${folder}/job.err
  RESULT_VARIABLE status
  TIMEOUT 280)

if(NOT "${status}" STREQUAL "${STATUS}")
  file(READ ${folder}/job.log log)
  file(READ ${folder}/job.err errors)
  message(FATAL_ERROR "${PAGE}:${LINE}: exit status ${status}, expected ${STATUS}\n"
                      "--- job.com\n${job}--- standard output\n${log}--- standard error\n${errors}"
                      "(run folder kept: ${folder})")
endif()

# What the page quotes of this run: each quoted line must occur in the file it names, its ends (and
# those of the text around each "...") on field boundaries of the written line (see
# manual_find_quoted), the lines of one quoted block in order.
manual_page_quotes(${PAGE} quotes)
set(failures "")
set(group "")
foreach(quote IN LISTS quotes)
  string(REGEX MATCH "^([0-9]+):([0-9]+):([0-9]+):([^:]+):(.*)$" fields "${quote}")
  if(NOT CMAKE_MATCH_1 EQUAL LINE)
    continue()
  endif()
  set(quote_line ${CMAKE_MATCH_3})
  set(name "${CMAKE_MATCH_4}")
  set(quoted "${CMAKE_MATCH_5}")
  manual_decode_line("${quoted}" shown)
  if(NOT CMAKE_MATCH_2 STREQUAL group)
    set(group ${CMAKE_MATCH_2})
    set(position 0)
    set(file ${folder}/${name})
    if(name STREQUAL "terminal")
      set(file ${folder}/job.log)
    endif()
    set(text "")
    set(written TRUE)
    if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
      set(written FALSE)
    else()
      file(READ ${file} text)
      string(REPLACE "\r" "" text "${text}")
    endif()
  endif()
  if(NOT written)
    string(APPEND failures "  ${PAGE}:${quote_line}: quoted from ${name}, which the run did not write: ${shown}\n")
    continue()
  endif()
  if(position EQUAL -1)
    continue()
  endif()
  manual_find_quoted(${position} "${quoted}" TRUE found)
  if(found EQUAL -1)
    set(where "")
    if(position GREATER 0)
      set(where " after the quoted line before it")
    endif()
    # Found only when its ends may fall inside a field: a figure cut short, or an elision that
    # leaves out part of a field.
    manual_find_quoted(${position} "${quoted}" FALSE loosely)
    set(cut "")
    if(NOT loosely EQUAL -1)
      set(cut " with its ends on field boundaries (it is there only cut inside a field)")
    endif()
    string(APPEND failures "  ${PAGE}:${quote_line}: quoted from ${name}, not found${where}${cut}: ${shown}\n")
  endif()
  set(position ${found})
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${PAGE}:${LINE}: the run does not give what the page quotes\n${failures}"
                      "(run folder kept: ${folder})")
endif()
file(REMOVE_RECURSE ${folder})
