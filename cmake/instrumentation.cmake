# Instrumented builds, each in a build folder of its own: `make test-sanitize` (AddressSanitizer
# and UndefinedBehaviorSanitizer over the whole test suite) and `make fuzz` (libFuzzer, clang).
option(PENNRIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PENNRIX_FUZZ "Also build the libFuzzer targets (clang only; implies the sanitizers)" OFF)

if(PENNRIX_SANITIZE OR PENNRIX_FUZZ)
  # Every finding stops the program: a report is a failed test, never a line to overlook.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PENNRIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PENNRIX_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
