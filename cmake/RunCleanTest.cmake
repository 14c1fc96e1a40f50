# Runs one test executable in an emptied home folder; fails when the test fails.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR}/data ${HOME_DIR}/config ${HOME_DIR}/share)
execute_process(COMMAND ${EXE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${EXE} failed: ${rc}")
endif()
