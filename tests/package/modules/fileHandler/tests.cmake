add_gtest(package_fileHandler_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fileHandler_test.cpp
  LIBS app_host)
add_dependencies(package_fileHandler_tests module_fileHandler)
