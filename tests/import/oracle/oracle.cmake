# Differential tests against GNU Fortran: a generator writes the cases, the Fortran
# programs answer a whole batch in one run while the tests are built, and the tests
# compare the answers with this code. Without gfortran the tests skip themselves.
# Included by tests/import/CMakeLists.txt once the import_tests target exists.
find_program(KORVANEL_GFORTRAN gfortran)
if(NOT KORVANEL_GFORTRAN)
  message(STATUS "gfortran not found: the Fortran differential tests will be skipped")
  return()
endif()

set(oracle_source ${CMAKE_CURRENT_LIST_DIR})
set(oracle_dir ${CMAKE_CURRENT_BINARY_DIR}/oracle)

add_executable(import_oracle_cases ${oracle_source}/write_oracle_cases.cpp)
target_include_directories(import_oracle_cases PRIVATE ${PROJECT_SOURCE_DIR})
set(oracle_cases
  ${oracle_dir}/number_field_cases.txt
  ${oracle_dir}/number_field_oracle_input.txt
  ${oracle_dir}/exponent_edit_cases.bin
  ${oracle_dir}/transformation_cases.txt
  ${oracle_dir}/grid_geometry_cases.txt)
add_custom_command(OUTPUT ${oracle_cases}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${oracle_dir}
  COMMAND import_oracle_cases ${oracle_dir}
  DEPENDS import_oracle_cases
  COMMENT "Writing the cases of the Fortran differential tests" VERBATIM)

# Extended precision on the x87 with a rounding at every store, as this code does;
# no fused operations, a 4-byte integer wraps, no note about IEEE flags on exit.
set(oracle_fortran_flags -O2 -ffp-contract=off -fwrapv -ffpe-summary=none)
set(oracle_answers)
foreach(oracle number_field exponent_edit transformation grid_geometry)
  if(oracle STREQUAL "number_field")
    set(input ${oracle_dir}/number_field_oracle_input.txt)
    set(answers ${oracle_dir}/number_field_answers.txt)
  elseif(oracle STREQUAL "exponent_edit")
    set(input ${oracle_dir}/exponent_edit_cases.bin)
    set(answers ${oracle_dir}/exponent_edit_answers.bin)
  else()
    set(input ${oracle_dir}/${oracle}_cases.txt)
    set(answers ${oracle_dir}/${oracle}_answers.txt)
  endif()
  set(program ${oracle_dir}/${oracle}_oracle)
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${oracle_dir}
    COMMAND ${KORVANEL_GFORTRAN} ${oracle_fortran_flags} -o ${program} ${oracle_source}/${oracle}.f90
    DEPENDS ${oracle_source}/${oracle}.f90
    COMMENT "Building the Fortran oracle ${oracle}" VERBATIM)
  add_custom_command(OUTPUT ${answers}
    COMMAND ${program} ${input} ${answers}
    DEPENDS ${program} ${input}
    COMMENT "Running the Fortran oracle ${oracle}" VERBATIM)
  list(APPEND oracle_answers ${answers})
endforeach()

add_custom_target(import_oracle_answers DEPENDS ${oracle_answers})
add_dependencies(import_tests import_oracle_answers)
target_compile_definitions(import_tests PRIVATE KORVANEL_FORTRAN_ORACLE_DIR="${oracle_dir}")
