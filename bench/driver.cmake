# bench_driver: a whole route 1 run against starting its programs bare, one sibling
# start through the command execution, and the driver's peak memory over a
# computation cycle that repeats 10,000 times.
add_executable(bare_starter ${CMAKE_CURRENT_LIST_DIR}/bare_starter.cpp)
korvanel_link_like_driver(bare_starter)
add_executable(bench_driver ${CMAKE_CURRENT_LIST_DIR}/driver_bench.cpp)
target_compile_definitions(bench_driver PRIVATE
  KORVANEL_BINARY="$<TARGET_FILE:korvanel>"
  STANDIN_BINARY="$<TARGET_FILE:standin>"
  BARE_STARTER_BINARY="$<TARGET_FILE:bare_starter>")
target_link_libraries(bench_driver PRIVATE korvanel_core)
add_dependencies(bench_driver korvanel standin bare_starter)
