# Tests that the shipped box data of the search model are what the shipped zu job makes: runs
# ZU on examples/1cbs/model_box.com in a fresh folder holding the model and compares the file it
# writes with examples/data/model_p1box.hkl. Invoked with -DSOURCE (the project folder), -DZU
# (the program) and -DWORK (a folder of this test's own).
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/examples/data/1cbs_search_model.pdb DESTINATION ${WORK})
execute_process(COMMAND ${ZU}
  INPUT_FILE ${SOURCE}/examples/1cbs/model_box.com
  OUTPUT_FILE ${WORK}/model_box.log
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zu < examples/1cbs/model_box.com ended with status ${status}; see ${WORK}/model_box.log")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${WORK}/model_p1box.hkl ${SOURCE}/examples/data/model_p1box.hkl
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "examples/data/model_p1box.hkl is not what examples/1cbs/model_box.com makes "
    "(${WORK}/model_p1box.hkl): remake it with zu")
endif()
file(REMOVE_RECURSE ${WORK})
