add_gtest(package_sync_game_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sync_game_test.cpp
  LIBS SyncGame_impl game_common)
# The default region's pictures and sounds in the debug copy.
if(TARGET artwork)
  add_dependencies(package_sync_game_tests artwork)
endif()
