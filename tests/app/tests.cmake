add_gtest(app_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/plugin/deploy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin/scramble_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  LIBS app_host)
add_dependencies(app_tests fixtures)
target_compile_definitions(app_tests PRIVATE SCRIPT_ABI_FINGERPRINT_FILE="${SCRIPT_ABI_FINGERPRINT_FILE}")
