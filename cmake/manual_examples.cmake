# The manual's command examples as tests: every fenced block in DOCS/*.md whose info string is
# kova, zu or merido becomes one test, manual.PAGE.LINE (PAGE the file name without ".md", LINE the
# line of the opening fence). The test runs the block as the program's standard input in a fresh
# folder holding copies of every file in examples/data/ and expects exit status 0, or the status
# written as "<!-- expect status N -->" on the line just before the block. A block marked
# "<!-- after PROGRAM JOB -->" runs in a folder where the shipped job JOB has run first. What the
# page quotes of a run ("<!-- quoted from NAME -->" before a text block, "<!-- quoted from NAME:
# TEXT -->" in the prose; see manual_page_quotes) must be found in that run's output, as whole
# fields of the written lines (see manual_find_quoted).
include(${CMAKE_CURRENT_LIST_DIR}/manual_blocks.cmake)

function(add_manual_example_tests docs)
  file(GLOB pages CONFIGURE_DEPENDS ${docs}/*.md)
  foreach(page IN LISTS pages)
    # A changed page is read again at the next build, so new examples become tests.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    get_filename_component(page_name ${page} NAME_WE)
    manual_example_blocks(${page} blocks)
    # A misplaced quote mark stops the configuration here rather than go unchecked.
    manual_page_quotes(${page} quotes)
    foreach(block IN LISTS blocks)
      string(REPLACE ":" ";" fields "${block}")
      list(GET fields 0 line)
      list(GET fields 1 program)
      list(GET fields 2 status)
      list(GET fields 3 before_program)
      list(GET fields 4 before_job)
      set(before "")
      if(NOT before_program STREQUAL "-")
        set(before -DBEFORE_PROGRAM=$<TARGET_FILE:${before_program}> -DBEFORE_JOB=${PROJECT_SOURCE_DIR}/${before_job})
      endif()
      set(name manual.${page_name}.${line})
      add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND}
          -DPROGRAM=$<TARGET_FILE:${program}>
          -DPAGE=${page}
          -DLINE=${line}
          -DSTATUS=${status}
          ${before}
          -DDATA=${PROJECT_SOURCE_DIR}/examples/data
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/manual_runs/${page_name}.${line}
          -P ${PROJECT_SOURCE_DIR}/cmake/run_manual_example.cmake)
      set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS manual)
    endforeach()
  endforeach()
endfunction()
