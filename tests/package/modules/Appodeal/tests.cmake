add_gtest(package_Appodeal_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/appodeal_test.cpp
  LIBS app_host minimal_screen)
add_dependencies(package_Appodeal_tests scripts)
