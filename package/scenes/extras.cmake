# The settings overlay, the instruction pages and the web page screen use
# the menu screens' shared parts (menus.cmake); the two pages also the
# screens' back button (common/).
foreach(name FacebookSignin_Overlay InstructionsScreen webviewScreen)
  target_link_libraries(screen_${name} PRIVATE menu_screens)
endforeach()
foreach(name InstructionsScreen webviewScreen)
  target_link_libraries(screen_${name} PRIVATE scene_common)
endforeach()
