# Lists the tests of one test binary and writes a CTest file with one test per group: the tests of
# one suite, at most GROUP_SIZE of them, run by one process of the binary. Run after each link of
# the binary (tests/CMakeLists.txt).
#   TEST_EXECUTABLE  the binary
#   CTEST_FILE       the file to write
#   GROUP_SIZE       the most tests one process runs
#   TIMEOUT          seconds a group may take
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  TIMEOUT 60 RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# "Suite." lines, each followed by "  Test" lines; either may end in a comment giving the type or
# value parameter, which can hold anything (";" and brackets included), so it goes first.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(groups "")
set(suite "")
set(members "")
set(count 0)
set(part 0)
macro(close_group)
  if(count GREATER 0)
    math(EXPR part "${part} + 1")
    string(REPLACE ";" ":" filter "${members}")
    list(APPEND groups "${suite}|${part}|${filter}")
  endif()
  set(members "")
  set(count 0)
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\. *$")
    close_group()
    set(suite "${CMAKE_MATCH_1}")
    set(part 0)
  elseif(line MATCHES "^  ([^ ]+) *$" AND NOT suite STREQUAL "")
    list(APPEND members "${suite}.${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
    if(count EQUAL GROUP_SIZE)
      close_group()
    endif()
  endif()
endforeach()
close_group()

# A suite of several groups names each by its part: "Suite (2)".
set(parts "")
foreach(group IN LISTS groups)
  string(REPLACE "|" ";" fields "${group}")
  list(GET fields 0 name)
  list(GET fields 1 number)
  if(number GREATER 1)
    list(APPEND parts "${name}")
  endif()
endforeach()

set(script "")
foreach(group IN LISTS groups)
  string(REPLACE "|" ";" fields "${group}")
  list(GET fields 0 name)
  list(GET fields 1 number)
  list(GET fields 2 filter)
  if(name IN_LIST parts)
    set(name "${name} (${number})")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
