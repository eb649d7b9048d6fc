// Drawing a laid-out text into an RGBA bitmap: each run is shaped again at
// the drawing size and its glyphs are rasterised by FreeType, unhinted, at
// their exact (sub-pixel) pen positions, so that the picture matches the
// layout's widths at any scale. Outlines are rasterised straight into the
// picture, clipped to it: a glyph's cost is bounded by the part of the
// picture it covers, never by its own size, and a glyph wholly outside the
// picture costs nothing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "engine/text.hpp"
#include "fonts.hpp"
#include "shape.hpp"

namespace engine::text {
namespace {

// Beyond this a bitmap is surely a mistake (a huge scale); nothing is drawn.
constexpr double kMaxSide = 16384;

struct Canvas {
  Bitmap& bmp;
  std::uint8_t r, g, b, a;

  // Source-over of the text colour with the given coverage, straight alpha.
  void blend(int x, int y, unsigned coverage) {
    if (x < 0 || y < 0 || x >= bmp.w || y >= bmp.h || coverage == 0) return;
    std::uint8_t* p = &bmp.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(bmp.w) + static_cast<std::size_t>(x)) * 4];
    double sa = (coverage / 255.0) * (a / 255.0);
    double da = p[3] / 255.0;
    double oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    auto mix = [&](std::uint8_t src, std::uint8_t dst) {
      return static_cast<std::uint8_t>(std::lround((src * sa + dst * da * (1 - sa)) / oa));
    };
    p[0] = mix(r, p[0]);
    p[1] = mix(g, p[1]);
    p[2] = mix(b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
  }

  // A row of coverage from FreeType's rasteriser; rows count upwards there.
  static void spans(int y, int count, const FT_Span* span, void* user) {
    auto* c = static_cast<Canvas*>(user);
    for (int i = 0; i < count; ++i)
      for (int x = span[i].x, end = span[i].x + span[i].len; x < end; ++x) c->blend(x, -y - 1, span[i].coverage);
  }

  // The outline placed with its origin at canvas (ix, iy) plus the fraction
  // already applied to it; only the picture's own pixels are visited.
  void drawOutline(FT_Library library, FT_Outline& outline, int ix, int iy) {
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(ix) * 64, -static_cast<FT_Pos>(iy) * 64);
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // Canvas row r covers raster rows -r - 1; the picture is rows -h to -1.
    if (box.xMax <= 0 || box.xMin >= static_cast<FT_Pos>(bmp.w) * 64 || box.yMax <= -static_cast<FT_Pos>(bmp.h) * 64 ||
        box.yMin >= 0)
      return;
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &Canvas::spans;
    params.user = this;
    params.clip_box = {0, -bmp.h, bmp.w, 0};
    FT_Outline_Render(library, &outline, &params);
  }

  void drawBitmap(const FT_Bitmap& fb, int left, int top) {
    for (unsigned row = 0; row < fb.rows; ++row) {
      const unsigned char* src = fb.buffer + static_cast<std::ptrdiff_t>(row) * fb.pitch;
      for (unsigned col = 0; col < fb.width; ++col) {
        unsigned cov = 0;
        switch (fb.pixel_mode) {
          case FT_PIXEL_MODE_GRAY: cov = src[col]; break;
          case FT_PIXEL_MODE_MONO: cov = (src[col / 8] & (0x80 >> (col % 8))) ? 255 : 0; break;
          case FT_PIXEL_MODE_BGRA: cov = src[col * 4 + 3]; break;
          default: break;
        }
        blend(left + static_cast<int>(col), top + static_cast<int>(row), cov);
      }
    }
  }
};

}  // namespace

Bitmap render(const std::string& utf8, const Style& style, std::uint32_t color, double scale) {
  Bitmap bmp;
  if (!(scale > 0) || !std::isfinite(scale)) return bmp;
  Layout L = layout(utf8, style);
  double w = std::ceil(L.width * scale - 1e-6), h = std::ceil(L.height * scale - 1e-6);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return bmp;
  bmp.w = static_cast<int>(w);
  bmp.h = static_cast<int>(h);
  bmp.rgba.assign(static_cast<std::size_t>(bmp.w) * static_cast<std::size_t>(bmp.h) * 4, 0);
  Canvas canvas{bmp, static_cast<std::uint8_t>(color >> 24), static_cast<std::uint8_t>(color >> 16),
                static_cast<std::uint8_t>(color >> 8), static_cast<std::uint8_t>(color)};

  auto& lib = detail::FontLibrary::instance();
  std::lock_guard<std::mutex> lock(lib.mutex());
  double px = style.fontSize * scale;
  for (const auto& line : L.lines) {
    double baseline = (line.y + line.ascent) * scale;
    for (const auto& run : line.runs) {
      int font = lib.primary(run.fontFile);
      FT_Face face = lib.ft(font);
      if (!face || !lib.hb(font)) continue;
      if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72) != 0) continue;
      double k = px / lib.file(font).upem;
      auto glyphs = detail::shape(lib, font, utf8, run.start, run.length, run.direction == Direction::RightToLeft,
                                  hb_script_from_string(run.script.c_str(), -1));
      double pen = (line.x + run.x) * scale;
      for (const auto& g : glyphs) {
        double gx = pen + g.xOffset * k, gy = baseline - g.yOffset * k;
        pen += g.xAdvance * k;
        if (FT_Load_Glyph(face, g.id, FT_LOAD_NO_HINTING | FT_LOAD_COLOR) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        double ix = std::floor(gx), iy = std::floor(gy);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
          FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((gx - ix) * 64)),
                               -static_cast<FT_Pos>(std::lround((gy - iy) * 64)));
          canvas.drawOutline(slot->library, slot->outline, static_cast<int>(ix), static_cast<int>(iy));
          continue;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        canvas.drawBitmap(slot->bitmap, static_cast<int>(ix) + slot->bitmap_left,
                          static_cast<int>(iy) - slot->bitmap_top);
      }
    }
  }
  return bmp;
}

}  // namespace engine::text
