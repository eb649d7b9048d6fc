add_gtest(app_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/plugin/deploy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin/scramble_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp
  LIBS app_host devserver_lib PkgConfig::HTTPLIB)
add_dependencies(app_tests fixtures module_jsonManager)
target_compile_definitions(app_tests PRIVATE SCRIPT_ABI_FINGERPRINT_FILE="${SCRIPT_ABI_FINGERPRINT_FILE}")
