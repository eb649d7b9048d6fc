add_gtest(app_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/plugin/deploy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin/scramble_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp
  LIBS app_host devserver_lib PkgConfig::HTTPLIB)
add_dependencies(app_tests fixtures module_jsonManager)
target_compile_definitions(app_tests PRIVATE SCRIPT_ABI_FINGERPRINT_FILE="${SCRIPT_ABI_FINGERPRINT_FILE}")

pkg_check_modules(STARTUP_TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_gtest(app_startup_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/startup/startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/packages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/kill_test.cpp
  LIBS app_host publish_lib devserver_lib PkgConfig::HTTPLIB PkgConfig::STARTUP_TEST_LIBZIP)
add_dependencies(app_startup_tests scripts artwork launcher)
target_compile_definitions(app_startup_tests PRIVATE PUBLISH_MANIFEST="${CMAKE_BINARY_DIR}/publish_manifest.json"
  LAUNCHER_BINARY="$<TARGET_FILE:launcher>")
