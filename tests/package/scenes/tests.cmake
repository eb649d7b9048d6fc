add_gtest(package_screens_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/minimal_screens_test.cpp
  LIBS app_host minimal_screen)
add_dependencies(package_screens_tests scripts)
add_gtest(package_score_box_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/score_box_test.cpp
  LIBS scene_common)
add_gtest(package_question_screen_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/question_screen_test.cpp
  LIBS app_host gameManager_impl minimal_screen)
add_dependencies(package_question_screen_tests scripts fixtures)
