# bench_interp: the built-in interpreter's conditional delete in-process against a
# process start, and spawn_and_wait against a bare posix_spawn + waitpid.
add_executable(bench_interp ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp)
target_link_libraries(bench_interp PRIVATE interp benchmark::benchmark)
# kcmd itself, for its peak memory with a long text.
target_compile_definitions(bench_interp PRIVATE KCMD_BINARY="$<TARGET_FILE:kcmd>")
add_dependencies(bench_interp kcmd)
