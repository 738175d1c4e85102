# Each GoogleTest suite of a test program is one CTest entry, which runs the suite's cases in one process. Starting
# a test process costs more than most cases (loading and relocating the program, the sanitizers' start and leak
# scan, GoogleTest's registration of every case); a process per case spent most of the sanitizer builds' test time
# on it. The suites are listed from the built program, as gtest_discover_tests does for cases.
#
# A case may also depend on what an earlier suite of its program left (a child, a file, a variable), which runs
# apart never show. So the program run whole is one more entry, named after the program and labelled "program"; the
# suites' entries are labelled "suite". scripts/test.sh runs the programs whole in the normal build and suite by
# suite in the others.
#
# zarn_test_suites(target CASE_TIMEOUT seconds [PROPERTIES name value...]): each case may take CASE_TIMEOUT
# seconds; PROPERTIES are set on each suite's entry and on the program's. The program's main is the tests' own
# (zarn_test_main in tests/support): it fails the entry at once when a case (or a suite's set-up or tear-down) runs
# past its limit, naming it, and when the program ends before all its cases have run. The entry's TIMEOUT, the
# limits of every case, set-up and tear-down added up, only bounds what that main cannot see (a hang before
# GoogleTest starts a suite or after it ends), and so never cuts short the watchdog's report.
set(ZARN_LIST_TEST_SUITES ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

function(zarn_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CASE_TIMEOUT" "PROPERTIES")
  target_link_libraries(${target} PRIVATE zarn_test_main)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  # Listed again when the listing changes, which the program's link then waits for.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZARN_LIST_TEST_SUITES})
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUTPUT=${suites_file}
                             -P ${ZARN_LIST_TEST_SUITES}
                     VERBATIM)

  set(properties)
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "\
macro(zarn_add_suite suite cases)
  add_test(\"\${suite}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\"
           --zarn_case_timeout=${arg_CASE_TIMEOUT})
  math(EXPR zarn_suite_timeout \"${arg_CASE_TIMEOUT} * (\${cases} + 2)\")
  set_tests_properties(\"\${suite}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                       TIMEOUT \${zarn_suite_timeout} LABELS suite${properties})
endmacro()
macro(zarn_add_program cases suites)
  add_test(${target} [==[$<TARGET_FILE:${target}>]==] --zarn_case_timeout=${arg_CASE_TIMEOUT})
  math(EXPR zarn_program_timeout \"${arg_CASE_TIMEOUT} * (\${cases} + 2 * \${suites})\")
  set_tests_properties(${target} PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                       TIMEOUT \${zarn_program_timeout} LABELS program${properties})
endmacro()
if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
