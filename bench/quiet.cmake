pkg_check_modules(BENCH_QUIET_SDL REQUIRED IMPORTED_TARGET sdl2)
add_executable(bench_quiet ${CMAKE_CURRENT_LIST_DIR}/quiet_bench.cpp)
target_link_libraries(bench_quiet PRIVATE engine PkgConfig::BENCH_QUIET_SDL)
set_target_properties(bench_quiet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
