# The programme module. Its logic is an object library so that tests and the
# parse benchmark can link it directly; the script adds the entry point.
add_library(eventsManager_impl OBJECT ${CMAKE_CURRENT_LIST_DIR}/eventsManager/EventsManager.cpp)
target_include_directories(eventsManager_impl PUBLIC ${CMAKE_CURRENT_LIST_DIR}/eventsManager)
target_link_libraries(eventsManager_impl PUBLIC game_common)
add_script(module_eventsManager modules/eventsManager
  ${CMAKE_CURRENT_LIST_DIR}/eventsManager/main.cpp $<TARGET_OBJECTS:eventsManager_impl>)
target_include_directories(module_eventsManager PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eventsManager)
