# Run after a test program is built: cmake -D PROGRAM=... -D OUTPUT=... -P ListTestSuites.cmake
# Writes one zarn_add_suite(name cases) call per GoogleTest suite of the program, then one
# zarn_add_program(cases suites) for the program run whole (see TestSuites.cmake).
execute_process(COMMAND ${PROGRAM} --gtest_list_tests TIMEOUT 60 RESULT_VARIABLE result OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${listing}${errors}")
endif()

# A suite's line is its name and a dot; its cases follow, indented. Comments (a typed suite's type, a case's
# parameter) go first: a parameter may print brackets or semicolons, which would break the list of lines.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(calls "")
set(suite "")
set(cases 0)
set(all_cases 0)
set(suites 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    if(cases GREATER 0)
      string(APPEND calls "zarn_add_suite([==[${suite}]==] ${cases})\n")
      math(EXPR suites "${suites} + 1")
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(cases 0)
  elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
    math(EXPR cases "${cases} + 1")
    math(EXPR all_cases "${all_cases} + 1")
  endif()
endforeach()
if(cases GREATER 0)
  string(APPEND calls "zarn_add_suite([==[${suite}]==] ${cases})\n")
  math(EXPR suites "${suites} + 1")
endif()
if(calls STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} listed no tests:\n${listing}")
endif()
string(APPEND calls "zarn_add_program(${all_cases} ${suites})\n")

file(WRITE "${OUTPUT}.new" "${calls}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
