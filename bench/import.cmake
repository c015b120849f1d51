# The measurement import against plain line reading of the same files.
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(bench_import PRIVATE korvanel_import korvanel_core benchmark::benchmark)

# The same import with the portable arithmetic (MPFR carrying out the x87's rules),
# side by side with the x87's own, where the build uses the x87 and MPFR is found.
if(TARGET korvanel_mpfr_real AND NOT KORVANEL_EXTENDED_REAL_USED STREQUAL "MPFR")
  get_target_property(import_sources korvanel_import SOURCES)
  list(TRANSFORM import_sources PREPEND ${PROJECT_SOURCE_DIR}/import/)
  add_library(korvanel_import_portable STATIC EXCLUDE_FROM_ALL ${import_sources})
  target_include_directories(korvanel_import_portable PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(korvanel_import_portable PRIVATE KORVANEL_EXTENDED_REAL_MPFR)
  target_link_libraries(korvanel_import_portable PUBLIC korvanel_core korvanel_mpfr_real)
  add_executable(bench_import_portable ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
  target_link_libraries(bench_import_portable PRIVATE korvanel_import_portable benchmark::benchmark)
  target_include_directories(bench_import_portable PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(bench_import_portable PRIVATE KORVANEL_BENCH_BOTH_ARITHMETICS)
endif()
