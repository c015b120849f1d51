# bench_dosbox: DOS programs under DOSBox, through the driver against the emulator
# started bare (one program) and against one emulator session (a whole route 1). Needs
# the DOS stand-in, so nasm.
if(TARGET dos_standins)
  add_executable(bench_dosbox ${CMAKE_CURRENT_LIST_DIR}/dosbox_bench.cpp)
  target_compile_definitions(bench_dosbox PRIVATE
    KORVANEL_BINARY="$<TARGET_FILE:korvanel>"
    KCMD_BINARY="$<TARGET_FILE:kcmd>"
    DOS_STANDIN_COM="${DOS_STANDIN_COM}"
    DOS_ECHO_COM="${DOS_ECHO_COM}"
    DOS_CONSOLE_REPORT_COM="${DOS_CONSOLE_REPORT_COM}")
  target_link_libraries(bench_dosbox PRIVATE korvanel_core interp)
  add_dependencies(bench_dosbox korvanel kcmd dos_standins)
endif()
