// The one seam between display texts and the text service: measuring and
// rasterising a text. Until the shaping text library is linked, a plain
// estimate stands in (an advance of 0.55 em a character, lines of 1.2 em)
// and rasterising draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/text.hpp"

namespace engine::detail {

struct TextSize {
  double width = 0, height = 0;
};

TextSize measureText(const std::string& utf8, const text::Style& style);
text::Bitmap rasterText(const std::string& utf8, const text::Style& style, std::uint32_t rgba, double scale);

}  // namespace engine::detail
