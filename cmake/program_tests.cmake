# Whole-program tests: a program is run on a command file in a fresh folder and its terminal
# log and the files it writes are compared with expected copies.
#
# For each CASE.com in DIR:
#   CASE.inputs/    (optional) files copied into the run folder first
#   CASE.inputs.list (optional) shared data files: "source name" a line, source relative to DIR
#   CASE.expected/  terminal.log (expected standard output), status (expected exit status,
#                   0 when absent), mask (optional: one regular expression per line; what they
#                   match is blanked in both texts before comparing, e.g. dates), and any other
#                   file: expected content of the file of that name in the run folder.
function(add_program_tests prefix program dir)
  file(GLOB cases CONFIGURE_DEPENDS ${dir}/*.com)
  foreach(case_file IN LISTS cases)
    get_filename_component(case ${case_file} NAME_WE)
    add_test(NAME ${prefix}.program.${case}
      COMMAND ${CMAKE_COMMAND}
        -DPROGRAM=${program}
        -DCASE=${dir}/${case}
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/program_runs/${case}
        -P ${PROJECT_SOURCE_DIR}/cmake/run_program_test.cmake)
  endforeach()
endfunction()
