add_gtest(package_sounds_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
  LIBS app_host)
add_dependencies(package_sounds_tests module_Sounds)
if(TARGET artwork)
  add_dependencies(package_sounds_tests artwork)
endif()
