# bench_compute: long DOS computations (testtools/compute_*.asm) through kcmd against
# bare DOSBox in several speed settings, and the cost of live output on a long report
# (testtools/dos_report.asm). Needs the DOS programs, so nasm.
if(TARGET dos_standins)
  add_executable(bench_compute ${CMAKE_CURRENT_LIST_DIR}/compute_bench.cpp)
  target_compile_definitions(bench_compute PRIVATE
    KCMD_BINARY="$<TARGET_FILE:kcmd>"
    DOS_COMPUTE_INTEGER_COM="${DOS_COMPUTE_INTEGER_COM}"
    DOS_COMPUTE_X87_COM="${DOS_COMPUTE_X87_COM}"
    DOS_COMPUTE_MEMORY_COM="${DOS_COMPUTE_MEMORY_COM}"
    DOS_REPORT_COM="${DOS_REPORT_COM}")
  target_link_libraries(bench_compute PRIVATE dosbox)
  add_dependencies(bench_compute kcmd dos_standins)
endif()
