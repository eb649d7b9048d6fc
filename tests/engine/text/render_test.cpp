// Drawing texts: bitmap size from the layout and the scale, the colour.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/text.hpp"

using namespace engine::text;

TEST(TextRender, BitmapIsTheLayoutBoxAtTheScale) {
  Style s{"HelveticaNeueLTStd-Hv.otf", 55};
  for (double scale : {0.5, 1.0, 2.25}) {
    SCOPED_TRACE(scale);
    Layout l = layout("Tu puntaje: 150", s);
    Bitmap b = render("Tu puntaje: 150", s, 0x102030FF, scale);
    EXPECT_EQ(b.w, static_cast<int>(std::ceil(l.width * scale - 1e-6)));
    EXPECT_EQ(b.h, static_cast<int>(std::ceil(l.height * scale - 1e-6)));
    ASSERT_EQ(b.rgba.size(), static_cast<std::size_t>(b.w * b.h * 4));
  }
  EXPECT_EQ(render("abc", s, 0xFFFFFFFF, 0).w, 0);
  EXPECT_EQ(render("abc", s, 0xFFFFFFFF, -1).w, 0);
}

TEST(TextRender, InkHasTheTextColourAndOpacity) {
  Style s{"", 40};
  Bitmap b = render("Hg", s, 0x10C0F080, 1);
  std::size_t inked = 0;
  for (std::size_t i = 0; i < b.rgba.size(); i += 4) {
    if (b.rgba[i + 3] == 0) continue;
    ++inked;
    EXPECT_EQ(b.rgba[i], 0x10);
    EXPECT_EQ(b.rgba[i + 1], 0xC0);
    EXPECT_EQ(b.rgba[i + 2], 0xF0);
    EXPECT_LE(b.rgba[i + 3], 0x80);
  }
  EXPECT_GT(inked, 50u);
  // Blanks only: a box with no ink.
  Bitmap blank = render("   ", s, 0x000000FF, 1);
  EXPECT_GT(blank.w, 0);
  for (std::size_t i = 3; i < blank.rgba.size(); i += 4) EXPECT_EQ(blank.rgba[i], 0);
}

TEST(TextRender, RightToLeftTextPutsTheNumberOnTheLeft) {
  // "נקודות: 150": the digits are the leftmost run, the Hebrew word the rightmost.
  Style s{"HelveticaNeueLTStd-Hv.otf", 55};
  Layout l = layout("נקודות: 150", s);
  ASSERT_GE(l.lines[0].runs.size(), 2u);
  EXPECT_EQ(l.lines[0].runs.front().text, "150");
  Bitmap b = render("נקודות: 150", s, 0x000000FF, 1);
  // Every column of ink left of the digits' right edge belongs to the digits:
  // there is ink in that band and ink right of it.
  int digitsRight = static_cast<int>(l.lines[0].runs.front().width);
  auto inkIn = [&](int from, int to) {
    for (int y = 0; y < b.h; ++y)
      for (int x = from; x < to && x < b.w; ++x)
        if (b.rgba[(static_cast<std::size_t>(y) * b.w + x) * 4 + 3]) return true;
    return false;
  };
  EXPECT_TRUE(inkIn(0, digitsRight));
  EXPECT_TRUE(inkIn(digitsRight + 20, b.w));
}

TEST(TextRender, ABoxThatCutsTheTextShowsExactlyThePixelsOfTheUncutPicture) {
  // A large glyph, mostly outside its box: what is inside is drawn as it
  // would be in a box big enough for it.
  for (double size : {40.0, 900.0}) {
    SCOPED_TRACE(size);
    Style whole{"", size};
    Bitmap full = render("Hg", whole, 0x204060FF, 1);
    ASSERT_GT(full.h, 10);
    Style cut = whole;
    cut.height = full.h / 3.0;
    Bitmap part = render("Hg", cut, 0x204060FF, 1);
    ASSERT_EQ(part.w, full.w);
    ASSERT_LT(part.h, full.h);
    ASSERT_GT(part.h, 0);
    std::size_t inked = 0;
    for (int y = 0; y < part.h; ++y)
      for (int x = 0; x < part.w; ++x) {
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(part.w) + static_cast<std::size_t>(x)) * 4;
        ASSERT_EQ(part.rgba[i + 3], full.rgba[i + 3]) << x << "," << y;
        inked += part.rgba[i + 3] != 0;
      }
    EXPECT_GT(inked, 0u);
  }
}
