# The settings overlay uses the menu screens' shared parts (menus.cmake);
# the instruction pages and the web page screen the screens' common parts.
target_link_libraries(screen_FacebookSignin_Overlay PRIVATE menu_screens)
foreach(name InstructionsScreen webviewScreen)
  target_link_libraries(screen_${name} PRIVATE scene_common)
endforeach()
