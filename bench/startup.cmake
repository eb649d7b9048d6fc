add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(bench_startup PRIVATE app_host publish_lib devserver_lib benchmark::benchmark)
target_include_directories(bench_startup PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_startup PRIVATE PUBLISH_MANIFEST="${CMAKE_BINARY_DIR}/publish_manifest.json"
  APP_RESOURCES_DIR="${APP_RESOURCES_DIR}")
set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(bench_startup scripts artwork)
