add_gtest(package_visual_helper_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/visual_helper_test.cpp
  LIBS app_host)
target_compile_definitions(package_visual_helper_tests PRIVATE
  RESOURCES_STAGING_DIR="${RESOURCES_STAGING_DIR}")
add_dependencies(package_visual_helper_tests module_Visual_Helper)
if(TARGET artwork)
  add_dependencies(package_visual_helper_tests artwork)
endif()
