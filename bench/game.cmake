add_executable(bench_game ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
target_link_libraries(bench_game PRIVATE gameManager_impl eventsManager_impl game_common benchmark::benchmark)
target_include_directories(bench_game PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
set_target_properties(bench_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
