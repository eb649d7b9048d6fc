# Renderers: SDL2 windows and software surfaces; screenshots through SDL_image.
# The X11 headers, when present, let the window sleep on the X connection.
pkg_check_modules(ENGINE_RENDER REQUIRED IMPORTED_TARGET sdl2 SDL2_image)
target_link_libraries(engine PRIVATE PkgConfig::ENGINE_RENDER)
pkg_check_modules(ENGINE_X11 IMPORTED_TARGET x11)
if(ENGINE_X11_FOUND)
  target_include_directories(engine PRIVATE ${ENGINE_X11_INCLUDE_DIRS})
endif()
