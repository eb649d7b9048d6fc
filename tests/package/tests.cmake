add_gtest(package_router_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/modules/scene_router_test.cpp
  LIBS app_host)
add_dependencies(package_router_tests fixtures)

add_gtest(package_include_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/include/params_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/picture_file_test.cpp
  LIBS game_api)
