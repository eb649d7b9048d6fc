// Text measuring and rasterising for display texts (see text_backend.hpp).
#include "text_backend.hpp"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {
// Counts the bytes that do not have the form 10xxxxxx, since those only continue a UTF-8
// character. A two-byte letter therefore counts once.
std::size_t codePoints(const std::string& s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// Estimates the size from character counts. At font size 20, ten characters are 110 wide; in a box
// 50 wide that makes ceil(2.2) = 3 rows, 72 high.
TextSize measureText(const std::string& utf8, const text::Style& style) {
  const double em = style.fontSize;
  double widest = 0;
  double rows = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    double w = 0.55 * em * static_cast<double>(codePoints(utf8, start, end));
    if (style.width > 0) {
      // An empty line still takes up one row.
      rows += std::max(1.0, std::ceil(w / style.width));
      widest = style.width;
    } else {
      rows += 1;
      widest = std::max(widest, w);
    }
    // A final newline does not end the loop early: "a\n" goes round once more with an empty line
    // and counts two rows.
    if (end >= utf8.size()) break;
    start = end + 1;
  }
  TextSize size{widest, rows * 1.2 * em};
  if (style.height > 0) size.height = style.height;
  return size;
}

text::Bitmap rasterText(const std::string& utf8, const text::Style& style, std::uint32_t, double scale) {
  TextSize size = measureText(utf8, style);
  text::Bitmap b;
  // Rounded up so that a partly covered last pixel still fits: 33 at scale 1.5 gives 50.
  b.w = static_cast<int>(std::ceil(size.width * scale));
  b.h = static_cast<int>(std::ceil(size.height * scale));
  b.rgba.assign(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) * 4, 0);
  return b;
}

}  // namespace engine::detail
