# The tests come in tiers, one CTest label each, so that a run can take a tier alone
# (ctest -L unit) or leave one out (ctest -LE dosbox):
#   unit    the pieces in-process, and small programs of the build; seconds in all
#   oracle  the differential tests against GNU Fortran and the x87 itself: every suite
#           whose name holds "Oracle" or "CrossCheck", in whichever folder it is
#   e2e     the built driver and kcmd run in scratch folders (tests/e2e)
#   dosbox  the end-to-end tests through the real emulator: the end-to-end suites whose
#           name begins with "Dos"
#   man     the manual pages (tests/man)
# The oracle and dosbox tiers go by name, so that a new suite falls into its tier by
# being named as its neighbours are.

# korvanel_discover_tests(<binary> <tier> [PREFIX <prefix>] [LISTED_WITH <variable>]):
# the binary's GoogleTest cases as CTest tests named <prefix>.<Suite>.<Test> (by default
# the folder of the calling CMakeLists.txt), in <tier> unless their name puts them in
# the oracle or dosbox tier. With LISTED_WITH, CTest lists them only when that
# environment variable is set.
function(korvanel_discover_tests binary tier)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;LISTED_WITH" "")
  if(NOT arg_PREFIX)
    get_filename_component(arg_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  get_property(includes_before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  gtest_discover_tests(${binary} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TEST_PREFIX "${arg_PREFIX}."
                       DISCOVERY_TIMEOUT 60 TEST_LIST ${binary}_TESTS)
  if(arg_LISTED_WITH)
    # CTest reads the discovered tests through a file that asks for the variable first.
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    if(includes_before)
      list(REMOVE_ITEM includes ${includes_before})
    endif()
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${binary}_listed_with.cmake)
    set(lines "if(DEFINED ENV{${arg_LISTED_WITH}})\n")
    foreach(include IN LISTS includes)
      string(APPEND lines "  include(\"${include}\")\n")
    endforeach()
    string(APPEND lines "endif()\n")
    file(CONFIGURE OUTPUT ${listing} CONTENT "${lines}")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes_before} ${listing})
  endif()
  # The cases are known only once the binary is built: CTest reads this file after the
  # list of the binary's tests and labels each (a test's labels add up, so once only).
  set(oracle_suite "^${arg_PREFIX}\\\\.([^./]*/)?[^./]*(Oracle|CrossCheck)[^./]*\\\\.")
  if(tier STREQUAL "e2e")
    set(dosbox_suite "^${arg_PREFIX}\\\\.([^./]*/)?Dos[^./]*\\\\.")
  else()
    set(dosbox_suite "^$")
  endif()
  set(tiers_file ${CMAKE_CURRENT_BINARY_DIR}/${binary}_tiers.cmake)
  file(CONFIGURE OUTPUT ${tiers_file} @ONLY CONTENT [[
foreach(test IN LISTS @binary@_TESTS)
  if(test MATCHES "@oracle_suite@")
    set_tests_properties("${test}" PROPERTIES LABELS oracle)
  elseif(test MATCHES "@dosbox_suite@")
    set_tests_properties("${test}" PROPERTIES LABELS dosbox)
  else()
    set_tests_properties("${test}" PROPERTIES LABELS @tier@)
  endif()
endforeach()
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tiers_file})
endfunction()

# korvanel_label_tests(<tier>): every test the calling CMakeLists.txt added itself
# (add_test), in <tier>.
function(korvanel_label_tests tier)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES LABELS ${tier})
  endif()
endfunction()
