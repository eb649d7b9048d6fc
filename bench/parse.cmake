# bench_parse: parseXML of a 2,000-event programme against a bare pugixml load.
find_package(pugixml REQUIRED)
add_executable(bench_parse ${CMAKE_CURRENT_LIST_DIR}/parse_bench.cpp)
target_link_libraries(bench_parse PRIVATE eventsManager_impl engine pugixml::pugixml benchmark::benchmark)
set_target_properties(bench_parse PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
