# Finds the command examples of one manual page: fenced blocks whose info string is a program name
# (kova, zu or merido). Shared by manual_examples.cmake (one test per block) and
# run_manual_example.cmake (runs one block).
#
# The text is split into lines with the characters that CMake lists treat specially (";", "[",
# "]") replaced by markers; manual_decode_line restores them.

set(MANUAL_PROGRAMS kova zu merido)

function(manual_read_lines path out)
  file(READ ${path} text)
  string(REPLACE ";" "@MANUAL_SEMICOLON@" text "${text}")
  string(REPLACE "[" "@MANUAL_OPEN_BRACKET@" text "${text}")
  string(REPLACE "]" "@MANUAL_CLOSE_BRACKET@" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(manual_decode_line line out)
  string(REPLACE "@MANUAL_SEMICOLON@" ";" line "${line}")
  string(REPLACE "@MANUAL_OPEN_BRACKET@" "[" line "${line}")
  string(REPLACE "@MANUAL_CLOSE_BRACKET@" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Sets `out` to one entry "LINE:PROGRAM:STATUS:BEFORE_PROGRAM:BEFORE_JOB" per example block of
# the page: LINE is the line number of the opening fence, STATUS the exit status the example must
# end with (0, or N when the line just before the fence is "<!-- expect status N -->"). An example
# that continues from the files of a shipped job names it on a line "<!-- after PROGRAM JOB -->"
# just before the fence or just before its status line (JOB relative to the top of the project):
# that job runs first in the example's folder and must end with status 0. Without it both fields
# are "-".
function(manual_example_blocks path out)
  manual_read_lines(${path} lines)
  set(blocks "")
  set(number 0)
  set(previous "")
  set(before_previous "")
  set(inside_fence FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" stripped)
    if(inside_fence)
      if(stripped MATCHES "^```")
        set(inside_fence FALSE)
      endif()
    elseif(stripped MATCHES "^```[ ]*([A-Za-z0-9_-]*)[ ]*$")
      set(inside_fence TRUE)
      set(info "${CMAKE_MATCH_1}")
      if(info IN_LIST MANUAL_PROGRAMS)
        set(status 0)
        set(after "${previous}")
        if(previous MATCHES "^<!-- *expect status ([0-9]+) *-->$")
          set(status ${CMAKE_MATCH_1})
          set(after "${before_previous}")
        endif()
        set(before_program "-")
        set(before_job "-")
        if(after MATCHES "^<!-- *after +([a-z]+) +([^ ]+) *-->$")
          set(before_program ${CMAKE_MATCH_1})
          set(before_job ${CMAKE_MATCH_2})
          if(NOT before_program IN_LIST MANUAL_PROGRAMS)
            message(FATAL_ERROR "${path}:${number}: the job to run first names no program: ${after}")
          endif()
        endif()
        list(APPEND blocks "${number}:${info}:${status}:${before_program}:${before_job}")
      endif()
    endif()
    set(before_previous "${previous}")
    set(previous "${stripped}")
  endforeach()
  set(${out} "${blocks}" PARENT_SCOPE)
endfunction()

# Sets `out` to the text of the block whose opening fence is on line LINE of the page: its lines,
# each ended by a newline, with the characters CMake lists treat specially restored. A block
# without a closing fence is a fatal error.
function(manual_example_text path line out)
  manual_read_lines(${path} lines)
  list(LENGTH lines count)
  set(text "")
  set(index ${line})
  while(index LESS count)
    list(GET lines ${index} current)
    string(STRIP "${current}" stripped)
    if(stripped MATCHES "^```")
      set(${out} "${text}" PARENT_SCOPE)
      return()
    endif()
    manual_decode_line("${current}" current)
    string(APPEND text "${current}\n")
    math(EXPR index "${index} + 1")
  endwhile()
  message(FATAL_ERROR "${path}:${line}: the example block is not closed")
endfunction()
