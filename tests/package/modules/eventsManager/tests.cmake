add_gtest(package_events_manager_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/events_manager_test.cpp
  LIBS eventsManager_impl app_host)
add_dependencies(package_events_manager_tests module_eventsManager)
