add_gtest(package_Lifecycle_and_Back_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lifecycle_test.cpp
  LIBS app_host)
target_compile_definitions(package_Lifecycle_and_Back_tests PRIVATE RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_Lifecycle_and_Back_tests scripts)
