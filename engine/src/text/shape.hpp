// Shaping one run of a text with HarfBuzz, in font units, for the layout (its
// advance width) and the drawing (its glyphs). The caller holds the font
// library's lock.
#pragma once

#include <hb.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fonts.hpp"

namespace engine::text::detail {

struct ShapedGlyph {
  hb_codepoint_t id = 0;
  double xOffset = 0, yOffset = 0, xAdvance = 0;  // font units; y up
};

// The glyphs of text[start, start + length) in visual order. The whole text
// is handed over as context (joining across run edges).
std::vector<ShapedGlyph> shape(FontLibrary& lib, int font, const std::string& text, std::size_t start,
                               std::size_t length, bool rtl, hb_script_t script);

double advanceOf(const std::vector<ShapedGlyph>& glyphs);

}  // namespace engine::text::detail
