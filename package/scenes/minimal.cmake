# The stand-in screens: one shared helper, linked into the screens of this
# folder that use it and into the four screens at the package root.
add_library(minimal_screen STATIC ${CMAKE_CURRENT_LIST_DIR}/minimal/MinimalScreen.cpp)
target_include_directories(minimal_screen PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(minimal_screen PUBLIC game_common)

foreach(name questionScreen waitForResultsScreen resultsScreen pleaseWaitScreen
             gameEndScreen closedDoors errorScreen)
  target_link_libraries(screen_${name} PRIVATE minimal_screen)
endforeach()

file(GLOB ROOT_SCREEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/root/*.cpp)
foreach(src ${ROOT_SCREEN_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_script(screen_${name} ${name} ${src})
  target_link_libraries(screen_${name} PRIVATE minimal_screen)
endforeach()
