add_gtest(package_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/minimal_screens_test.cpp
  LIBS app_host minimal_screen)
add_dependencies(package_screens_tests scripts)
add_gtest(package_score_box_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/score_box_test.cpp
  LIBS scene_common)
