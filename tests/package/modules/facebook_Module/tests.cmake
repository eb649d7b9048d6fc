add_gtest(package_facebook_Module_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/facebook_module_test.cpp
  LIBS app_host devserver_lib)
target_compile_definitions(package_facebook_Module_tests PRIVATE FAKEBROWSER="$<TARGET_FILE:fakebrowser>")
add_dependencies(package_facebook_Module_tests module_facebook_Module module_fileHandler fakebrowser)
