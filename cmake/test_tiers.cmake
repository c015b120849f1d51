# The tests come in tiers, one CTest label each, so that a run can take a tier alone
# (ctest -L unit) or leave one out (ctest -LE dosbox):
#   unit    the pieces in-process: no program started, no fork, no wait in real time;
#           seconds in all, and what the aarch64 build runs under qemu-user
#   oracle  the differential tests against GNU Fortran and the x87 itself
#   e2e     built programs run in scratch folders: the driver and kcmd (tests/e2e), and
#           the tests of the other folders that start a program, fork a stand-in or
#           wait on one in real time
#   dosbox  everything that starts the real emulator
#   man     the manual pages (tests/man)
# Each test binary's CMakeLists.txt says which tier its tests are in where it declares
# the binary: one tier for the binary, and the suites or tests that are in another,
# named there. A tier never follows from how a test happens to be named.

# korvanel_discover_tests(<binary> <tier> [UNIT|ORACLE|E2E|DOSBOX <pattern>...]...
#                         [PREFIX <prefix>] [LISTED_WITH <variable>]):
# the binary's GoogleTest cases as CTest tests named <prefix>.<Suite>.<Test> (by default
# the folder of the calling CMakeLists.txt), in <tier>, but for those that a pattern after
# UNIT, ORACLE, E2E or DOSBOX names: those are in that tier. A pattern is a GoogleTest
# filter pattern: "Suite.*" for a whole suite, "Suite.Test" for one test, "Suite.Test/*"
# for every parameter of one. With LISTED_WITH, CTest lists them only when that
# environment variable is set.
function(korvanel_discover_tests binary tier)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;LISTED_WITH" "UNIT;ORACLE;E2E;DOSBOX")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvanel_discover_tests(${binary}): not a tier or option: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PREFIX)
    get_filename_component(arg_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  get_property(includes_before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  # One listing of the binary for each tier it has tests in: the named ones by their
  # patterns, the rest with all of those left out, so that each test is in one tier.
  set(named_elsewhere)
  foreach(other unit oracle e2e dosbox)
    string(TOUPPER ${other} keyword)
    if(arg_${keyword})
      if(other STREQUAL tier)
        message(FATAL_ERROR "korvanel_discover_tests(${binary}): ${keyword} names the binary's own tier")
      endif()
      list(JOIN arg_${keyword} ":" filter)
      gtest_discover_tests(${binary} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TEST_PREFIX "${arg_PREFIX}."
                           DISCOVERY_TIMEOUT 60 TEST_LIST ${binary}_${other}_TESTS
                           TEST_FILTER "${filter}" PROPERTIES LABELS ${other})
      list(APPEND named_elsewhere ${arg_${keyword}})
    endif()
  endforeach()
  set(rest)
  if(named_elsewhere)
    list(JOIN named_elsewhere ":" excluded)
    set(rest TEST_FILTER "-${excluded}")
  endif()
  gtest_discover_tests(${binary} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TEST_PREFIX "${arg_PREFIX}."
                       DISCOVERY_TIMEOUT 60 TEST_LIST ${binary}_TESTS ${rest} PROPERTIES LABELS ${tier})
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
endfunction()

# korvanel_label_tests(<tier>): every test the calling CMakeLists.txt added itself
# (add_test), in <tier>.
function(korvanel_label_tests tier)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES LABELS ${tier})
  endif()
endfunction()

# korvanel_platform_tests(<sources-variable> [POSIX <file>...] [NOT_YET <file>...]
#                         [WINDOWS <file>...]): test files built on some systems only.
# POSIX: their subject is POSIX alone (fork and waitpid, signals and their
# dispositions, FIFOs, symbolic links, st_mtim, termios): left out of a Windows build.
# NOT_YET: their subject is portable, but the test itself still sets up its case with
# POSIX calls: left out of a Windows build until that is done. WINDOWS: their subject is
# Windows alone (the job object, its exit codes): built for Windows only. Configure
# names what a Windows build leaves out.
function(korvanel_platform_tests variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "POSIX;NOT_YET;WINDOWS")
  if(WIN32)
    set(left_out ${arg_POSIX} ${arg_NOT_YET})
  else()
    set(left_out ${arg_WINDOWS})
  endif()
  foreach(file ${left_out})
    list(REMOVE_ITEM ${variable} ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(WIN32 AND arg_POSIX)
    string(REPLACE ";" " " files "${arg_POSIX}")
    message(STATUS "tests/${folder}: POSIX-only, not built for Windows: ${files}")
  endif()
  if(WIN32 AND arg_NOT_YET)
    string(REPLACE ";" " " files "${arg_NOT_YET}")
    message(STATUS "tests/${folder}: not yet built for Windows (their set-up is POSIX): ${files}")
  endif()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()
