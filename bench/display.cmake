pkg_check_modules(BENCH_SDL REQUIRED IMPORTED_TARGET sdl2)
add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_link_libraries(bench_display PRIVATE engine benchmark::benchmark PkgConfig::BENCH_SDL)
# The painter itself, to compare its savings one by one.
target_include_directories(bench_display PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
set_target_properties(bench_display PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
