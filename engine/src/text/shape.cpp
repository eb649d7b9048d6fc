// HarfBuzz shaping of one run (see shape.hpp).
#include "shape.hpp"

namespace engine::text::detail {

// Runs one slice of the text through a HarfBuzz buffer and copies the result into plain structs,
// whose advances advanceOf sums to a width. An empty slice, or a font without a HarfBuzz handle,
// gives an empty vector and so a width of 0.
std::vector<ShapedGlyph> shape(FontLibrary& lib, int font, const std::string& text, std::size_t start,
                               std::size_t length, bool rtl, hb_script_t script) {
  std::vector<ShapedGlyph> out;
  hb_font_t* hbFont = lib.hb(font);
  if (!hbFont || length == 0) return out;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                     static_cast<int>(length));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, script);
  // Fills in only what is still unset, here the language. The direction and script set above stay,
  // except that a script of HB_SCRIPT_INVALID is guessed from the text.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hbFont, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    out.push_back({info[i].codepoint, static_cast<double>(pos[i].x_offset), static_cast<double>(pos[i].y_offset),
                   static_cast<double>(pos[i].x_advance)});
  hb_buffer_destroy(buf);
  return out;
}

double advanceOf(const std::vector<ShapedGlyph>& glyphs) {
  double w = 0;
  for (const auto& g : glyphs) w += g.xAdvance;
  return w;
}

}  // namespace engine::text::detail
