# Tests the harness that runs the manual's examples: which blocks become tests, with which
# program and expected status, the exact text handed to the program, the failures of a block
# that is not closed, of a line longer than 80 columns and of an unexpected exit status, and the
# check of what a page quotes of a run (in order, as whole fields of the written lines).
# Invoked with -DWORK (a folder prefix of its own).
cmake_minimum_required(VERSION 3.20)
set(here ${CMAKE_CURRENT_LIST_DIR})
include(${here}/../manual_blocks.cmake)

set(failures "")
function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    set(failures "${failures}\n  ${what}: got [${actual}], expected [${expected}]" PARENT_SCOPE)
  endif()
endfunction()

# Blocks: line of the fence, program, status, and the shipped job run first. The text block is no
# example, the status comment counts only on the line just before the fence, an indented fence is
# a fence, and the job to run first is named just before the fence or before its status line.
manual_example_blocks(${here}/manual_blocks_fixture.md blocks)
expect_equal("blocks of the fixture" "${blocks}"
             "3:kova:0:-:-;14:zu:1:-:-;20:merido:0:-:-;24:kova:0:-:-;29:kova:0:zu:examples/1cbs/model_box.com;35:zu:1:kova:examples/1cbs/cross.com")

# The text of a block, with the characters that CMake lists treat specially and its empty line.
manual_example_text(${here}/manual_blocks_fixture.md 3 text)
expect_equal("text of the first block" "${text}"
             "TITL first; with [brackets] and a \\backslash\n\nSTOP\n")
manual_example_text(${here}/manual_blocks_fixture.md 24 text)
expect_equal("text of the indented block" "${text}" "COMM indented fence\n")

# Whole runs of run_manual_example.cmake, with `cat` (status 0) and `false` (status 1) standing
# in for a program.
find_program(cat_program cat REQUIRED)
find_program(false_program false REQUIRED)
file(MAKE_DIRECTORY ${WORK}-data)
function(run_example page line program status out)
  execute_process(COMMAND ${CMAKE_COMMAND}
      -DPROGRAM=${program} -DPAGE=${here}/${page} -DLINE=${line} -DSTATUS=${status}
      -DDATA=${WORK}-data -DWORK=${WORK}-run ${ARGN}
      -P ${here}/../run_manual_example.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out} "${result}" PARENT_SCOPE)
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

run_example(manual_blocks_fixture.md 3 ${cat_program} 0 result)
expect_equal("a block that ends with the expected status" "${result}" "0")
run_example(manual_blocks_fixture.md 14 ${false_program} 1 result)
expect_equal("a block expected to end with status 1" "${result}" "0")
run_example(manual_blocks_fixture.md 3 ${false_program} 0 result)
if(result EQUAL 0 OR NOT run_output MATCHES "exit[ \n]+status[ \n]+1")
  set(failures "${failures}\n  an unexpected status passed: ${run_output}")
endif()
# A job run first that ends with status 0 lets the block run; one that fails fails the example.
file(WRITE ${WORK}-data-job.com "COMM first\n")
run_example(manual_blocks_fixture.md 29 ${cat_program} 0 result
            -DBEFORE_PROGRAM=${cat_program} -DBEFORE_JOB=${WORK}-data-job.com)
expect_equal("a block after a job that ends with status 0" "${result}" "0")
run_example(manual_blocks_fixture.md 29 ${cat_program} 0 result
            -DBEFORE_PROGRAM=${false_program} -DBEFORE_JOB=${WORK}-data-job.com)
if(result EQUAL 0 OR NOT run_output MATCHES "run[ \n]+first")
  set(failures "${failures}\n  a failed job run first passed: ${run_output}")
endif()
run_example(manual_blocks_unclosed.md 3 ${cat_program} 0 result)
if(result EQUAL 0 OR NOT run_output MATCHES "not[ \n]+closed")
  set(failures "${failures}\n  an unclosed block passed: ${run_output}")
endif()
run_example(manual_blocks_long_line.md 3 ${cat_program} 0 result)
if(result EQUAL 0 OR NOT run_output MATCHES "longer[ \n]+than[ \n]+80")
  set(failures "${failures}\n  a line of 81 columns passed: ${run_output}")
endif()

# Quotes: which lines of the page are quoted from which file, for which block, in which group.
manual_page_quotes(${here}/manual_quotes_fixture.md quotes)
set(encoded "(first@MANUAL_SEMICOLON@ @MANUAL_OPEN_BRACKET@a@MANUAL_CLOSE_BRACKET@)")
expect_equal("quotes of the fixture" "${quotes}"
             "3:1:13:terminal:PEAK   1   0.4100 ... ${encoded};3:1:15:terminal:PEAK   2   ...  30.00;\
3:2:18:terminal:PEAK   1   0.4100;\
3:3:19:listing.prt:finished@MANUAL_SEMICOLON@ @MANUAL_OPEN_BRACKET@ok@MANUAL_CLOSE_BRACKET@;\
21:4:25:terminal:PEAK   1   0.4200;27:5:34:terminal:line two;27:5:35:terminal:line one;\
38:6:42:missing.prt:no listing")

# Quotes checked against runs of `cat`, whose standard output is the block itself, and a file of
# the run folder. A quoted block (with "..." for an elided column and part of a line) and quotes
# in the prose that are found pass; a changed figure, lines out of order and a file the run did
# not write fail with the page line, the file and the quoted line, and keep the run folder.
file(WRITE ${WORK}-data/listing.prt "Program finished; [ok]\n")
run_example(manual_quotes_fixture.md 3 ${cat_program} 0 result)
expect_equal("quotes that are found" "${result}" "0")
if(NOT result EQUAL 0)
  set(failures "${failures}\n  ${run_output}")
endif()
foreach(case IN ITEMS "21|manual_quotes_fixture.md:25: quoted from terminal, not found: PEAK   1   0.4200"
                      "27|manual_quotes_fixture.md:35: quoted from terminal, not found after the quoted line before it: line one"
                      "38|manual_quotes_fixture.md:42: quoted from missing.prt, which the run did not write: no listing")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 line)
  list(GET fields 1 expected)
  run_example(manual_quotes_fixture.md ${line} ${cat_program} 0 result)
  string(REGEX REPLACE "\n *" " " flat "${run_output}")
  string(FIND "${flat}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1 OR NOT flat MATCHES "run folder kept: ([^)]*)")
    set(failures "${failures}\n  the quotes of the block on line ${line} gave: ${run_output}")
  elseif(NOT IS_DIRECTORY "${CMAKE_MATCH_1}")
    set(failures "${failures}\n  the block on line ${line} did not keep its run folder")
  endif()
endforeach()

# A quote holds whole fields: quotes that start and end on field boundaries (and elisions of whole
# fields) pass; a figure cut short, a quote starting inside a word and an elision inside a field
# fail, each named, with the field boundaries given as the reason where the text is there cut.
run_example(manual_quotes_fields.md 3 ${cat_program} 0 result)
expect_equal("quotes on field boundaries" "${result}" "0")
if(NOT result EQUAL 0)
  set(failures "${failures}\n  ${run_output}")
endif()
run_example(manual_quotes_fields.md 14 ${cat_program} 0 result)
string(REGEX REPLACE "\n *" " " flat "${run_output}")
if(result EQUAL 0)
  set(failures "${failures}\n  quotes cut inside fields passed: ${run_output}")
endif()
foreach(expected IN ITEMS
        "manual_quotes_fields.md:18: quoted from terminal, not found with its ends on field boundaries (it is there only cut inside a field): PEAK   3   0.417"
        "manual_quotes_fields.md:19: quoted from terminal, not found with its ends on field boundaries (it is there only cut inside a field): EAK   3"
        "manual_quotes_fields.md:20: quoted from terminal, not found with its ends on field boundaries (it is there only cut inside a field): PEAK ...177   12.50"
        "manual_quotes_fields.md:21: quoted from terminal, not found with its ends on field boundaries (it is there only cut inside a field): TITL ... 12.5")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    set(failures "${failures}\n  no failure [${expected}] in: ${run_output}")
  endif()
endforeach()

# A quote above every example block, and a quoted-block mark that is not just before its fence,
# are errors of the page.
run_example(manual_quotes_misplaced.md 3 ${cat_program} 0 result)
if(result EQUAL 0 OR NOT run_output MATCHES "misplaced.md:1:[ \n]+a[ \n]+quote[ \n]+with[ \n]+no[ \n]+example")
  set(failures "${failures}\n  a quote above every example block passed: ${run_output}")
endif()
file(READ ${here}/manual_quotes_misplaced.md page)
string(REPLACE "A figure quoted above every example: <!-- quoted from terminal: 1.00 -->" "" page "${page}")
file(WRITE ${WORK}-misplaced.md "${page}")
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${cat_program} -DPAGE=${WORK}-misplaced.md -DLINE=3
    -DSTATUS=0 -DDATA=${WORK}-data -DWORK=${WORK}-run -P ${here}/../run_manual_example.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE run_output ERROR_VARIABLE run_output)
if(result EQUAL 0 OR NOT run_output MATCHES "misplaced.md:8:[ \n]+the[ \n]+line[ \n]+after")
  set(failures "${failures}\n  a quoted-block mark apart from its fence passed: ${run_output}")
endif()

# The run folders of the failed runs are kept for inspection; this test removes its own.
file(GLOB leftovers ${WORK}-*)
file(REMOVE_RECURSE ${leftovers})

if(failures)
  message(FATAL_ERROR "manual example harness:${failures}")
endif()
