# The measurement import against plain line reading of the same files.
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(bench_import PRIVATE korvanel_import korvanel_core benchmark::benchmark)
