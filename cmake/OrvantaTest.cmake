# orv_add_test(NAME SOURCES file... [LIBS lib...] [SERVER])
# Builds one QtTest suite and registers it with CTest. Each test runs offscreen in a
# fresh data folder and configuration folder of its own, so no test sees another's files.
# SERVER: the suite also needs the throwaway PostgreSQL server (the fixture pg_server, started
# by tests/pgserver/pg-test-server); ORVANTA_TEST_SERVER names the file with its login.
function(orv_add_test name)
    cmake_parse_arguments(ARG "SERVER" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(home ${CMAKE_CURRENT_BINARY_DIR}/home/${name})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env
                     QT_QPA_PLATFORM=offscreen
                     ORVANTA_HOME=${home}/data
                     XDG_CONFIG_HOME=${home}/config
                     XDG_DATA_HOME=${home}/share
                     ORVANTA_RESOURCES=${PROJECT_BINARY_DIR}/resources
                     ORVANTA_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures
                     ORVANTA_TEST_SERVER=${PROJECT_BINARY_DIR}/pg-test/server.env
                     ${CMAKE_COMMAND} -DHOME_DIR=${home} -DEXE=$<TARGET_FILE:${name}>
                     -P ${PROJECT_SOURCE_DIR}/cmake/RunCleanTest.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    if(ARG_SERVER)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED pg_server)
    endif()
endfunction()
