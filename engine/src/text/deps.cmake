# Text: HarfBuzz shapes, fribidi orders bidirectional lines, FreeType draws.
pkg_check_modules(ENGINE_TEXT REQUIRED IMPORTED_TARGET harfbuzz fribidi freetype2)
target_link_libraries(engine PRIVATE PkgConfig::ENGINE_TEXT)
