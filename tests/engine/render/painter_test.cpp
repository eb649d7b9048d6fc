// The painter's savings against what it drew without them: turned pictures
// resampled on the CPU look like SDL's triangles, opaque fills are exact,
// the clear is left out only under an opaque cover; and its texture cache
// ages in time and keeps to its byte budget.
#include "painter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/display_fixture.hpp"

using namespace engine;
using engine::detail::Painter;

namespace {

// An SDL software renderer on an ARGB surface, as the offscreen renderer has.
struct Target {
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  Target(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)) {}
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Uint32 at(int x, int y) const {
    return static_cast<const Uint32*>(surface->pixels)[static_cast<std::size_t>(y) * surface->pitch / 4 + x];
  }
};

struct PainterTest : ::testing::Test, testsupport::DisplayFixture {
  std::int64_t nowMs = 0;
  Painter::Options plain() {
    Painter::Options o;
    o.skipCoveredClear = o.writeOpaqueFills = o.resampleTurned = false;
    return o;
  }
  std::unique_ptr<Painter> painter(Target& t, Painter::Options o = {}) {
    display.setWindowSize(t.surface->w, t.surface->h);
    return std::make_unique<Painter>(t.renderer, o, [this] { return nowMs; });
  }
  void paint(Painter& p, Target& t) {
    p.paint(display);
    SDL_RenderFlush(t.renderer);
  }
  // A picture of colour ramps with see-through corners (or none).
  static std::shared_ptr<Pixmap> ramps(int w, int h, bool seeThrough = true) {
    auto p = Pixmap::make(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto* px = &p->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        px[0] = static_cast<std::uint8_t>(x * 255 / w);
        px[1] = static_cast<std::uint8_t>(y * 255 / h);
        px[2] = static_cast<std::uint8_t>((x / 8 + y / 8) % 2 ? 200 : 40);
        px[3] = seeThrough && (x < w / 6 || x > w * 5 / 6) && (y < h / 6 || y > h * 5 / 6) ? 0 : 255;
      }
    return p;
  }
  std::shared_ptr<Image> picture(std::shared_ptr<const Pixmap> pix, double x, double y, double w, double h,
                                 Group* parent = nullptr) {
    auto img = std::make_shared<Image>();
    img->pixmap = std::move(pix);
    img->x = x;
    img->y = y;
    img->width = w;
    img->height = h;
    (parent ? *parent : stage()).insert(img);
    return img;
  }
};

int channelDiff(Uint32 a, Uint32 b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace

TEST_F(PainterTest, TurnedPicturesAndTextsLookAsThroughSdlTriangles) {
  auto background = newRect(&stage(), 540, 960, 1080, 1920);
  background->fill = {0.2, 0.3, 0.4, 1};
  auto pix = ramps(120, 80);
  struct Case {
    double x, y, rotation, xScale, alpha;
  };
  for (Case c : {Case{200, 200, 30, 1, 1}, Case{600, 200, 90, 1, 1}, Case{900, 300, 170, 2, 1},
                 Case{300, 700, -45, 1.5, 0.5}, Case{800, 800, 12, -1, 1}, Case{1050, 1200, 60, 3, 1}}) {
    auto img = picture(pix, c.x, c.y, 240, 160);
    img->rotation = c.rotation;
    img->xScale = c.xScale;
    img->alpha = c.alpha;
  }
  addPicture("red.png", BaseDir::Resource, "red.png");
  addPicture("mask.png", BaseDir::Resource, "mask.png");
  auto masked = display.newImageRect(&stage(), "red.png", BaseDir::Resource, 320, 320);
  masked->x = 500;
  masked->y = 1300;
  masked->rotation = 20;
  masked->mask = display.newMask("mask.png");
  masked->maskScaleX = masked->maskScaleY = 20;
  auto label = newText(&stage(), "YOUR SCORE 180", 540, 1700, "HelveticaNeueLTStd-Hv.otf", 80);
  label->fill = {1, 1, 0, 1};
  label->rotation = -15;

  Target before(540, 960), after(540, 960);
  auto old = painter(before, plain());
  Painter::Options turnedOnly = plain();
  turnedOnly.resampleTurned = true;
  auto now = painter(after, turnedOnly);
  paint(*old, before);
  paint(*now, after);
  if (std::getenv("PAINTER_TEST_DUMP")) {
    SDL_SaveBMP(before.surface, "/tmp/before.bmp");
    SDL_SaveBMP(after.surface, "/tmp/after.bmp");
  }

  // Nearest texels: where two samplers round a pixel differently the texel
  // next door shows, so a pixel agrees when one of its neighbours in the
  // other picture is close to it; and on the whole the two are close.
  int differing = 0;
  long long total = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      int best = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < 540 && y + dy >= 0 && y + dy < 960)
            best = std::min(best, channelDiff(after.at(x, y), before.at(x + dx, y + dy)));
      differing += best > 32;
      total += channelDiff(after.at(x, y), before.at(x, y));
    }
  EXPECT_LT(differing, 540 * 960 / 1000) << "pixels unlike their neighbourhood in the other";
  EXPECT_LT(static_cast<double>(total) / (540 * 960), 2.5) << "mean difference of the worst channel";
  // And something was drawn at all: the first picture's middle is not the background.
  EXPECT_NE(after.at(100, 100), before.at(5, 5));
}

TEST_F(PainterTest, OpaqueFillsAreExactAndFadedOnesStillBlend) {
  auto under = newRect(&stage(), 540, 960, 1080, 1920);
  under->fill = Color::bytes(0, 0, 0);
  auto opaque = newRect(&stage(), 300, 300, 200, 200);
  opaque->fill = Color::bytes(77, 153, 231);
  opaque->stroke = Color::bytes(13, 250, 3);
  opaque->strokeWidth = 20;
  auto faded = newRect(&stage(), 800, 300, 200, 200);
  faded->fill = Color::bytes(255, 255, 255, 128);
  Target t(1080, 1920);
  auto p = painter(t);
  paint(*p, t);
  EXPECT_EQ(t.at(300, 300), 0xFF4D99E7u);
  EXPECT_EQ(t.at(300, 200), 0xFF0DFA03u);  // on the outline
  EXPECT_LE(channelDiff(t.at(800, 300), 0xFF808080u), 1);
}

TEST_F(PainterTest, TheClearIsLeftOutOnlyUnderAnOpaqueCover) {
  Target t(540, 960);
  auto p = painter(t);
  // A frame that leaves red everywhere: what a later frame must not show.
  auto red = newRect(&stage(), 540, 960, 1080, 1920);
  red->fill = {1, 0, 0, 1};
  paint(*p, t);
  ASSERT_EQ(t.at(10, 10), 0xFFFF0000u);
  red->removeSelf();

  auto holed = ramps(108, 192);  // see-through corners
  auto solid = Pixmap::make(2, 2);
  solid->rgba.assign(16, 255);
  struct Case {
    const char* what;
    std::shared_ptr<const Pixmap> pix;
    double w, h, alpha;
    bool clipped;
    Uint32 corner;  // at 2, 2
  } cases[] = {
      {"a see-through cover", holed, 1080, 1920, 1, false, 0xFF000000u},
      {"a faded opaque cover", solid, 1080, 1920, 0.5, false, 0xFF808080u},
      {"an opaque picture short of the edge", solid, 1060, 1920, 1, false, 0xFF000000u},
      {"an opaque cover in a clipped group", solid, 1080, 1920, 1, true, 0xFF000000u},
      {"an opaque cover", solid, 1080, 1920, 1, false, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto group = newGroup(&stage());
    if (c.clipped) {
      Bounds clip;
      clip.add(Point{100, 100});
      clip.add(Point{1080, 1920});
      group->setClip(clip);
    }
    auto img = std::make_shared<Image>();
    img->pixmap = c.pix;
    img->x = 540;
    img->y = 960;
    img->width = c.w;
    img->height = c.h;
    img->alpha = c.alpha;
    group->insert(img);
    paint(*p, t);
    EXPECT_LE(channelDiff(t.at(2, 2), c.corner), 1);
    // Back to red before the next case.
    group->removeSelf();
    auto again = newRect(&stage(), 540, 960, 1080, 1920);
    again->fill = {1, 0, 0, 1};
    paint(*p, t);
    again->removeSelf();
  }
}

TEST_F(PainterTest, TexturesUnusedForAWhileGoAndTheBudgetHolds) {
  Target t(540, 960);
  Painter::Options o;
  o.keepMs = 5000;
  o.budgetBytes = 200 * 1024;
  auto p = painter(t, o);
  auto text = newText(&stage(), "first", 540, 300, "HelveticaNeueLTStd-Hv.otf", 60);
  paint(*p, t);
  ASSERT_EQ(p->cachedTextures(), 1u);
  // Painted or not, frames do not age a texture: time does.
  text->text = "second";
  for (int i = 0; i < 200; ++i) paint(*p, t);
  EXPECT_EQ(p->cachedTextures(), 2u);
  nowMs += 6000;
  paint(*p, t);
  EXPECT_EQ(p->cachedTextures(), 1u) << "the first text's texture, unused for 6 s";
  // Many pictures, one a frame: the cache stays within its budget, and what
  // is drawn now is kept.
  text->removeSelf();
  auto pic = ramps(100, 100);
  std::shared_ptr<Image> shown;
  for (int i = 0; i < 40; ++i) {
    nowMs += 10;
    if (shown) shown->removeSelf();
    shown = picture(ramps(100, 100), 540, 960, 100, 100);
    paint(*p, t);
    EXPECT_LE(p->cachedBytes(), o.budgetBytes);
  }
  EXPECT_GE(p->cachedTextures(), 1u);
  EXPECT_LE(p->cachedBytes(), o.budgetBytes);
}

TEST_F(PainterTest, PicturesWithSeeThroughEdgesLookAsWhenBlendedWhole) {
  picture(ramps(108, 192), 540, 960, 1080, 1920);  // an opaque cover
  auto edged = ramps(120, 90);
  struct Case {
    double x, y, w, h, alpha;
  };
  // At its own size on whole pixels (opaque rows copied), then off the
  // pixel grid, scaled, faded and mirrored (blended whole).
  for (Case c : {Case{200, 200, 120, 90, 1}, Case{500, 200, 120, 90, 1}, Case{800.5, 200.25, 120, 90, 1},
                 Case{200, 600, 240, 180, 1}, Case{600, 600, 120, 90, 0.5}})
  {
    auto img = picture(edged, c.x, c.y, c.w, c.h);
    img->alpha = c.alpha;
  }
  picture(edged, 900, 900, 120, 90)->xScale = -1;
  Target before(1080, 1920), after(1080, 1920);
  auto old = painter(before, plain());
  auto now = painter(after);
  paint(*old, before);
  paint(*now, after);
  int differing = 0;
  for (int y = 0; y < 1920; ++y)
    for (int x = 0; x < 1080; ++x) differing += before.at(x, y) != after.at(x, y);
  EXPECT_EQ(differing, 0);
}

TEST_F(PainterTest, ACrossFadeLooksAsWhenEveryPictureIsBlendedFaded) {
  // Two screens as the scene manager cross-fades them: each an opaque
  // full-screen picture under pictures with see-through edges, the leaving
  // one at alpha a, the coming one at 1 - a.
  auto edged = ramps(120, 90);
  auto screen = [&](bool inverted) {
    auto view = newGroup(&stage());
    auto background = ramps(540, 960, false), small = ramps(100, 60, false);
    if (inverted)
      for (auto& v : background->rgba) v = v == 255 ? v : static_cast<std::uint8_t>(255 - v);
    auto add = [&](std::shared_ptr<const Pixmap> pix, double x, double y, double w, double h) {
      return picture(std::move(pix), x, y, w, h, view.get());
    };
    add(background, 270, 480, 540, 960);      // the window's own size
    add(edged, 200, 200, 120, 90);            // at its own size: opaque rows apart
    add(edged, 400.5, 600.25, 120, 90);       // off the pixel grid
    add(edged, 300, 800, 240, 180);           // scaled
    add(edged, 450, 150, 60, 45);             // scaled down
    add(edged, 150, 450, 120, 90)->xScale = -1;  // mirrored
    add(small, 420, 300, 100, 60);
    return view;
  };
  auto leaving = screen(false), coming = screen(true);
  Target before(540, 960), after(540, 960);
  Painter::Options withAlpha;
  withAlpha.opaqueWithoutAlpha = withAlpha.prefadeSeeThrough = false;
  auto old = painter(before, withAlpha);
  auto now = painter(after);
  for (double a : {1.0, 0.984, 0.7, 0.5, 0.25, 0.016, 0.0}) {
    SCOPED_TRACE(a);
    leaving->alpha = a;
    coming->alpha = 1 - a;
    paint(*old, before);
    paint(*now, after);
    // SDL's blitters round a blend a little differently from one another.
    int worst = 0;
    long long total = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 540; ++x) {
        int d = channelDiff(before.at(x, y), after.at(x, y));
        worst = std::max(worst, d);
        total += d;
      }
    EXPECT_LE(worst, 3);
    EXPECT_LT(static_cast<double>(total) / (540 * 960), 1.0) << "mean difference of the worst channel";
  }
  // Halfway, at (10, 10): the leaving screen's (4, 2, 40) at a half over
  // black, the coming one's (251, 253, 215) at a half over that.
  leaving->alpha = coming->alpha = 0.5;
  paint(*now, after);
  EXPECT_LE(channelDiff(after.at(10, 10), 0xFF7E7F75u), 2);
}
