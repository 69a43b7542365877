# The PostgreSQL server that the test run starts itself (tests/postgres/test-server), and the
# test suites that run a second time against it.
if(NOT TARGET PkgConfig::LIBPQ)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
endif()

# The server's folder: its data and its socket. A socket path has at most 107 bytes, so the
# folder sits near the top of the build tree.
set(PENNRIX_POSTGRES_TEST_DIR ${CMAKE_BINARY_DIR}/pg-test CACHE INTERNAL "")

# The fixture "postgres": postgres_start before the first test that needs the server,
# postgres_stop after the last one, whether they passed or not.
function(pennrix_postgres_fixture)
  set(script ${PROJECT_SOURCE_DIR}/tests/postgres/test-server)
  add_test(NAME postgres_start COMMAND bash ${script} start ${PENNRIX_POSTGRES_TEST_DIR})
  add_test(NAME postgres_stop COMMAND bash ${script} stop ${PENNRIX_POSTGRES_TEST_DIR})
  set_tests_properties(postgres_start PROPERTIES FIXTURES_SETUP postgres TIMEOUT 120
                                                 LABELS postgres)
  set_tests_properties(postgres_stop PROPERTIES FIXTURES_CLEANUP postgres TIMEOUT 120
                                                LABELS postgres)
endfunction()

# Registers the gtest cases of the test executable <target> a second time, named
# <prefix><Suite>.<Case>, to run against the test server: PENNRIX_TEST_ENGINE=postgres and
# PENNRIX_TEST_POSTGRES_SOCKET=<the server's folder>. Call it in the folder that defines <target>;
# it links the per-test databases (support/postgres_test_database.h) into <target>.
function(pennrix_postgres_tests target prefix)
  target_link_libraries(${target} PRIVATE pennrix_test_postgres)
  set(test_list ${target}_postgres_tests)
  gtest_discover_tests(${target} TEST_PREFIX ${prefix} TEST_LIST ${test_list}
                       DISCOVERY_TIMEOUT 60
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
