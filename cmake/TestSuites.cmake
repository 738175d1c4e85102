# Each GoogleTest suite of a test program is one CTest entry, which runs the suite's cases in one process. Starting
# a test process costs more than most cases (loading and relocating the program, the sanitizers' start and leak
# scan, GoogleTest's registration of every case); a process per case spent most of the sanitizer builds' test time
# on it. The suites are listed from the built program, as gtest_discover_tests does for cases.
#
# zarn_test_suites(target CASE_TIMEOUT seconds [PROPERTIES name value...]): each case may take CASE_TIMEOUT
# seconds; PROPERTIES are set on each suite's entry. The program's main is the tests' own (zarn_test_main in
# tests/support): it fails the entry at once when a case (or the suite's set-up or tear-down) runs past its limit,
# naming it, and when the program ends before all its cases have run. The entry's TIMEOUT, the limits of every case,
# the set-up and the tear-down added up, only bounds what that main cannot see (a hang before GoogleTest starts
# the suite or after it ends), and so never cuts short the watchdog's report.
set(ZARN_LIST_TEST_SUITES ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

function(zarn_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CASE_TIMEOUT" "PROPERTIES")
  target_link_libraries(${target} PRIVATE zarn_test_main)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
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
                       TIMEOUT \${zarn_suite_timeout}${properties})
endmacro()
if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
