# The PostgreSQL server that the test run starts itself (tests/postgres/test-server), and the
# test suites that run a second time against it.
set(PENNRIX_POSTGRES_TEST_SERVER ${PROJECT_SOURCE_DIR}/tests/postgres/test-server)
# The server's folder, its data and its socket: build/pg-test, or one under /tmp when the build
# folder's path is too long for a socket or the server's user cannot reach it.
execute_process(COMMAND bash ${PENNRIX_POSTGRES_TEST_SERVER} folder ${CMAKE_BINARY_DIR}
                OUTPUT_VARIABLE PENNRIX_POSTGRES_TEST_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(PENNRIX_POSTGRES_TEST_DIR ${PENNRIX_POSTGRES_TEST_DIR} CACHE INTERNAL "")

# The fixture "postgres": postgres_start before the first test that needs the server,
# postgres_stop after the last one, whether they passed or not.
function(pennrix_postgres_fixture)
  add_test(NAME postgres_start
           COMMAND bash ${PENNRIX_POSTGRES_TEST_SERVER} start ${PENNRIX_POSTGRES_TEST_DIR})
  add_test(NAME postgres_stop
           COMMAND bash ${PENNRIX_POSTGRES_TEST_SERVER} stop ${PENNRIX_POSTGRES_TEST_DIR})
  set_tests_properties(postgres_start PROPERTIES FIXTURES_SETUP postgres TIMEOUT 120
                                                 LABELS postgres)
  set_tests_properties(postgres_stop PROPERTIES FIXTURES_CLEANUP postgres TIMEOUT 120
                                                LABELS postgres)
endfunction()

# Registers the gtest cases of the test executable <target> a second time, named
# <prefix><Suite>.<Case>, to run against the test server: PENNRIX_TEST_ENGINE=postgres and
# PENNRIX_TEST_POSTGRES_SOCKET=<the server's folder>. Call it in the folder that defines <target>.
# FILTER <gtest filter> registers only the matching cases.
function(pennrix_postgres_tests target prefix)
  cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  set(test_list ${target}_postgres_tests)
  gtest_discover_tests(${target} TEST_PREFIX ${prefix} TEST_LIST ${test_list}
                       TEST_FILTER ${ARG_FILTER} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 LABELS postgres FIXTURES_REQUIRED postgres)
  # gtest_discover_tests splits every property value at its semicolons, so an ENVIRONMENT of
  # two entries cannot go through it; ctest reads this file after the discovered cases instead.
  set(environment "PENNRIX_TEST_ENGINE=postgres"
                  "PENNRIX_TEST_POSTGRES_SOCKET=${PENNRIX_POSTGRES_TEST_DIR}")
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_postgres_environment.cmake)
  file(WRITE ${environment_file}
       "if(${test_list})\n"
       "  set_tests_properties(\${${test_list}} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
