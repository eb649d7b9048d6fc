add_gtest(engine_core_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/core/loop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/lifetime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytics/analytics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/push/push_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage/storage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene/scene_manager_test.cpp
  LIBS engine)
