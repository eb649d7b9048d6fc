add_gtest(package_USER_Handler_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/user_handler_test.cpp
  LIBS app_host devserver_lib PkgConfig::HTTPLIB)
target_compile_definitions(package_USER_Handler_tests PRIVATE FAKEBROWSER="$<TARGET_FILE:fakebrowser>")
add_dependencies(package_USER_Handler_tests module_USER_Handler module_fileHandler module_jsonManager fakebrowser)
