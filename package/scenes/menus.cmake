# What the closed-doors, main-menu, login and high-scores screens share.
add_library(menu_screens STATIC ${CMAKE_CURRENT_LIST_DIR}/menus/MenuScreens.cpp)
target_include_directories(menu_screens PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(menu_screens PUBLIC game_common scene_common)
foreach(name closedDoors newMainMenu loginScreen HighScoresScreen)
  target_link_libraries(screen_${name} PRIVATE menu_screens)
endforeach()
