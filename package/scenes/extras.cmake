# The settings overlay, the instruction pages and the web page screen use
# the menu screens' shared parts (menus.cmake, which brings common/ along).
foreach(name FacebookSignin_Overlay InstructionsScreen webviewScreen)
  target_link_libraries(screen_${name} PRIVATE menu_screens)
endforeach()
