add_gtest(package_jsonManager_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/jsonManager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identity_test.cpp
  LIBS app_host devserver_lib PkgConfig::HTTPLIB)
add_dependencies(package_jsonManager_tests module_jsonManager)

add_gtest(package_jsonManager_further_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/further_test.cpp
  LIBS app_host devserver_lib)
add_dependencies(package_jsonManager_further_tests module_jsonManager module_fileHandler)
