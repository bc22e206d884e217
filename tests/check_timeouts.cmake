# Fails when a test of the build has no time bound, naming it: a test that hangs
# must fail in seconds instead of stalling the suite, so every directory that
# adds tests bounds them (tarvo_bound_tests in tests/CMakeLists.txt).
#
# Usage: cmake -DCTEST=CTEST_COMMAND -DBUILD_DIR=DIR -P check_timeouts.cmake
#
# ctest lists the tests in slices of 50, since every query of a JSON text parses
# all of it.
cmake_minimum_required(VERSION 3.25)

set(unbounded "")
set(total 0)
set(first 1)
while(TRUE)
  math(EXPR last "${first} + 49")
  execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1 -I ${first},${last}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}")
  endif()
  string(JSON count LENGTH "${listing}" tests)
  if(count EQUAL 0)
    break()
  endif()
  math(EXPR total "${total} + ${count}")
  math(EXPR last_index "${count} - 1")
  foreach(i RANGE ${last_index})
    string(JSON test GET "${listing}" tests ${i})
    string(JSON name GET "${test}" name)
    string(JSON properties ERROR_VARIABLE no_properties GET "${test}" properties)
    set(bounded FALSE)
    if(NOT no_properties)
      string(JSON property_count LENGTH "${properties}")
      math(EXPR last_property "${property_count} - 1")
      foreach(j RANGE ${last_property})
        string(JSON property GET "${properties}" ${j} name)
        if(property STREQUAL "TIMEOUT")
          set(bounded TRUE)
        endif()
      endforeach()
    endif()
    if(NOT bounded)
      string(APPEND unbounded "  ${name}\n")
    endif()
  endforeach()
  math(EXPR first "${first} + 50")
endwhile()

if(unbounded)
  message(FATAL_ERROR "tests without a TIMEOUT:\n${unbounded}")
endif()
message(STATUS "all ${total} tests have a TIMEOUT")
