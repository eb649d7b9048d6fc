# Audio: SDL_mixer on SDL2.
pkg_check_modules(ENGINE_AUDIO REQUIRED IMPORTED_TARGET SDL2_mixer sdl2)
target_link_libraries(engine PRIVATE PkgConfig::ENGINE_AUDIO)
