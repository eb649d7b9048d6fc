# Display: pictures are decoded with SDL_image (PNG, JPEG) on SDL2.
pkg_check_modules(ENGINE_DISPLAY REQUIRED IMPORTED_TARGET sdl2 SDL2_image)
target_link_libraries(engine PRIVATE PkgConfig::ENGINE_DISPLAY)
