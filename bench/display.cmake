pkg_check_modules(BENCH_SDL REQUIRED IMPORTED_TARGET sdl2)
add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_link_libraries(bench_display PRIVATE engine benchmark::benchmark PkgConfig::BENCH_SDL)
set_target_properties(bench_display PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# The question screen runs from the launcher's debug documents.
target_link_libraries(bench_display PRIVATE app_host)
target_include_directories(bench_display PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_display PRIVATE APP_RESOURCES_DIR="${APP_RESOURCES_DIR}")
add_dependencies(bench_display scripts artwork)
