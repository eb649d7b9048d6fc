/*
 * Each drawing test builds a small stage, renders it offscreen, saves a PNG, loads it back and
 * checks single pixels against expected colours. Objects are placed in units of a 1080 x 1920
 * canvas, while the checks use window pixels; the two agree only in the tests with a 1080 x 1920
 * window. The stage is filled before the shot is taken, and colours are compared with a tolerance,
 * at points chosen well away from edges where possible.
 */
#include "engine/render.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/log.hpp"
#include "support/display_fixture.hpp"

using namespace engine;

namespace {

using Rgba = std::array<int, 4>;

struct RenderTest : ::testing::Test, testsupport::DisplayFixture {
  // Numbers the files, so two shots in one test never share a name.
  int shots = 0;
  std::unique_ptr<Renderer> offscreen(int w, int h) {
    RendererOptions o;
    o.width = w;
    o.height = h;
    std::string error;
    auto r = makeRenderer(RendererKind::Offscreen, loop, display, &ui, o, &error);
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(r) << error;
    return r;
  }
  // A screenshot, read back as a picture.
  std::shared_ptr<const Pixmap> shoot(Renderer& r) {
    std::string name = "shot" + std::to_string(++shots) + ".png";
    // The file must land in the directory that BaseDir::Temporary stands for, or the load on the
    // next line would not find it.
    EXPECT_TRUE(r.saveScreenshot(dir / "tmp" / name));
    return display.loadPixmap(name, BaseDir::Temporary);
  }
  static Rgba at(const Pixmap& p, int x, int y) {
    // Rows follow one another without padding, four bytes a pixel: (10, 480) in a picture 600 wide
    // starts at byte (480 * 600 + 10) * 4 = 1152040.
    const auto* px = &p.rgba[(static_cast<std::size_t>(y) * p.w + x) * 4];
    return {px[0], px[1], px[2], px[3]};
  }
  // The tolerance holds for each channel separately, alpha included: a difference of 10 passes, 11
  // does not.
  static bool near(Rgba a, Rgba b, int tolerance = 10) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }
};

constexpr Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// A colour written out in braces needs parentheses around it, as its commas would otherwise split
// the macro's arguments. The picture is dereferenced, so tests assert that it loaded first.
#define EXPECT_PIXEL(pix, x, y, rgba)                                                                    \
  do {                                                                                                   \
    Rgba got_ = at(*(pix), x, y);                                                                        \
    EXPECT_TRUE(near(got_, rgba)) << "at " << x << "," << y << ": " << got_[0] << " " << got_[1] << " " \
                                  << got_[2] << " " << got_[3];                                          \
  } while (0)

}  // namespace

TEST_F(RenderTest, TheCanvasIsLetterboxedInWindowsOfBothShapes) {
  auto canvas = newRect(&stage(), 540, 960, 1080, 1920);
  canvas->fill = {1, 0, 0, 1};
  auto label = newText(&stage(), "YOUR SCORE 180", 540, 1500, "HelveticaNeueLTStd-Hv.otf", 80);
  label->fill = {0, 0, 0, 1};
  auto diamond = newRect(&stage(), 540, 960, 200, 200);
  diamond->fill = {0, 0, 1, 1};
  diamond->rotation = 45;
  {
    auto wide = offscreen(600, 960);  // 0.5 pixel a unit; 60 units of bar each side
    auto pix = shoot(*wide);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->w, 600);
    // The canvas is 540 pixels wide here, which leaves bars of 30: x = 10 and 590 lie in the bars,
    // 40 just inside the canvas.
    EXPECT_PIXEL(pix, 10, 480, kBlack);
    EXPECT_PIXEL(pix, 590, 480, kBlack);
    EXPECT_PIXEL(pix, 40, 480, kRed);
    EXPECT_PIXEL(pix, 300, 480, kBlue);
    // The square is 100 pixels wide, so its corners reach about 71 from the centre once turned.
    // This point is 45 + 45 = 90 away along the axes, outside the diamond, but would be blue if
    // the rotation were ignored.
    EXPECT_PIXEL(pix, 300 + 45, 480 - 45, kRed);  // a corner of the square's box, outside the diamond
    // The text's glyphs: dark pixels inside its box, none just outside it.
    Point tl = display.contentToPixel({label->contentBounds().xMin, label->contentBounds().yMin});
    Point br = display.contentToPixel({label->contentBounds().xMax, label->contentBounds().yMax});
    int dark = 0;
    // The red channel alone tells glyphs from ground: the canvas has 255 there, the black text
    // near 0.
    for (int y = static_cast<int>(tl.y); y < static_cast<int>(br.y); ++y)
      for (int x = static_cast<int>(tl.x); x < static_cast<int>(br.x); ++x) dark += at(*pix, x, y)[0] < 60;
    EXPECT_GT(dark, 100);
    EXPECT_PIXEL(pix, static_cast<int>(tl.x) - 3, static_cast<int>((tl.y + br.y) / 2), kRed);
  }
  // The scale is again 0.5, so the canvas is 960 pixels high and runs from y = 120 to 1080; the
  // checks sit 10 pixels either side of both limits.
  auto tall = offscreen(540, 1200);  // 240 units of bar above and below
  auto pix = shoot(*tall);
  ASSERT_TRUE(pix);
  EXPECT_PIXEL(pix, 270, 110, kBlack);
  EXPECT_PIXEL(pix, 270, 1090, kBlack);
  EXPECT_PIXEL(pix, 270, 130, kRed);
  EXPECT_PIXEL(pix, 270, 1070, kRed);
}

TEST_F(RenderTest, PicturesAreScaledMirroredFadedAndMasked) {
  auto white = newRect(&stage(), 540, 960, 1080, 1920);
  auto twoTone = Pixmap::make(2, 1);
  // Two texels stretched over 400 units give halves of 200, from x = 100 to 300 and 300 to 500.
  // The checks at 200 and 400 are mid-half, away from any smoothing at the seam.
  twoTone->rgba = {0, 0, 255, 255, 255, 0, 0, 255};  // blue | red
  auto img = std::make_shared<Image>();
  img->pixmap = twoTone;
  img->width = 400;
  img->height = 200;
  img->x = 300;
  img->y = 300;
  stage().insert(img);
  // The copy brings the pixmap, size and x along, so only what differs is set; it still needs its
  // own insert.
  auto mirrored = std::make_shared<Image>(*img);
  mirrored->y = 700;
  mirrored->xScale = -1;
  stage().insert(mirrored);
  addPicture("red.png", BaseDir::Resource, "red.png");
  auto faded = display.newImageRect(&stage(), "red.png", BaseDir::Resource, 200, 200);
  faded->x = 800;
  faded->y = 300;
  faded->alpha = 0.5;
  addPicture("mask.png", BaseDir::Resource, "mask.png");
  auto masked = display.newImageRect(&stage(), "red.png", BaseDir::Resource, 320, 320);
  masked->x = 800;
  masked->y = 1200;
  masked->mask = display.newMask("mask.png");
  masked->maskScaleX = masked->maskScaleY = 20;  // the mask's 160-unit white square in the middle

  auto r = offscreen(1080, 1920);
  auto pix = shoot(*r);
  ASSERT_TRUE(pix);
  EXPECT_PIXEL(pix, 200, 300, kBlue);
  EXPECT_PIXEL(pix, 400, 300, kRed);
  EXPECT_PIXEL(pix, 200, 700, kRed);
  EXPECT_PIXEL(pix, 400, 700, kBlue);
  // Red at a half over white: red stays 255, green and blue drop to about 128.
  EXPECT_PIXEL(pix, 800, 300, (Rgba{255, 128, 128, 255}));
  EXPECT_PIXEL(pix, 800, 1200, kRed);
  // Within the picture, which reaches 160 from its centre, but beyond the mask's square, which
  // reaches 80.
  EXPECT_PIXEL(pix, 800 - 150, 1200 - 150, kWhite);  // outside the mask's white square
}

TEST_F(RenderTest, CirclesStrokesLinesAndClips) {
  auto circle = newCircle(&stage(), 300, 300, 100);
  circle->fill = {0, 0, 1, 1};
  auto frame = newRect(&stage(), 800, 300, 300, 200);
  frame->fill = {0, 0, 0, 0};
  frame->stroke = {1, 1, 1, 1};
  frame->strokeWidth = 20;
  auto line = newLine(&stage(), 100, 800, 900, 800);
  line->stroke = {1, 0, 0, 1};
  line->strokeWidth = 10;
  ScrollViewOptions o;
  o.left = 100;
  o.top = 1200;
  o.width = 400;
  o.height = 400;
  o.hideBackground = true;
  auto view = ui.newScrollView(o);
  stage().insert(view);
  // Larger than the 400-unit view on every side, so only the clip can keep red out of the checks
  // at x = 600 and y = 1100.
  auto big = newRect(&view->content(), 200, 200, 2000, 2000);
  big->fill = {1, 0, 0, 1};

  auto r = offscreen(1080, 1920);
  auto pix = shoot(*r);
  ASSERT_TRUE(pix);
  EXPECT_PIXEL(pix, 300, 300, kBlue);
  // The point is about 127 units from the centre, past the radius of 100.
  EXPECT_PIXEL(pix, 300 + 90, 300 + 90, kBlack);  // in the box, off the circle
  EXPECT_PIXEL(pix, 800, 300 - 100, kWhite);      // on the outline
  EXPECT_PIXEL(pix, 800, 300, kBlack);            // no fill inside
  EXPECT_PIXEL(pix, 500, 800, kRed);
  EXPECT_PIXEL(pix, 300, 1400, kRed);
  EXPECT_PIXEL(pix, 600, 1400, kBlack);  // clipped at the view's edge
  EXPECT_PIXEL(pix, 300, 1100, kBlack);
}

TEST_F(RenderTest, AHeadlessRendererDrawsNothing) {
  auto r = makeRenderer(RendererKind::Headless, loop, display, &ui, {});
  ASSERT_TRUE(r);
  LogCapture logs;
  EXPECT_FALSE(r->saveScreenshot(dir / "tmp/none.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/none.png"));
  EXPECT_EQ(parseRendererKind("offscreen"), RendererKind::Offscreen);
  EXPECT_EQ(parseRendererKind("window"), RendererKind::Window);
  // An unknown name gives an empty result, not a default kind.
  EXPECT_FALSE(parseRendererKind("opengl"));
}
