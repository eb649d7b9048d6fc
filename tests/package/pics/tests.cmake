add_gtest(package_pics_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/strings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp
  LIBS app_host)
target_compile_definitions(package_pics_tests PRIVATE
  RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}"
  CODE_STAGING_DIR="${CODE_STAGING_DIR}")
add_dependencies(package_pics_tests scripts)
if(TARGET artwork)
  add_dependencies(package_pics_tests artwork)
endif()
