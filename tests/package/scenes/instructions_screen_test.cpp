// The instruction pages: counted up to the first missing number, swiped one
// page at a time with their dots, the analytics line on reaching the last
// page, the page kept across visits, and the back button.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/widget.hpp"
#include "menu_host.hpp"

namespace {

using menutest::MenuHost;

constexpr const char* kPath = "scenes/InstructionsScreen";
constexpr const char* kLastSlide = "analytics: INSTRUCTIONS> Reached last Instrction Slide";

struct Instructions {
  engine::LogCapture log;
  MenuHost fx;
  std::shared_ptr<engine::Scene> screen;

  // pages: the numbered pictures the package holds; none given: the
  // package as built.
  explicit Instructions(std::optional<std::vector<int>> pages = std::nullopt,
                        const std::function<void(Globals&)>& metrics = {}) {
    if (metrics) metrics(fx.G());
    if (pages) {
      // A package of our own in the documents folder: the screen's script
      // and just those pictures.
      auto& G = fx.G();
      const std::filesystem::path built = std::filesystem::path(APP_RESOURCES_DIR) / "DebugDocs";
      fx.install(built / "scenes/InstructionsScreen.so", "scenes/InstructionsScreen.so");
      for (int n : *pages)
        fx.install(built / "pics/InstructionsScreen/1.png", "pics/InstructionsScreen/" + std::to_string(n) + ".png");
      G.ROOT_DIR = engine::BaseDir::Documents;
      G.ROOT_PATH = "";
    }
    screen = fx.route(kPath);
  }
  std::shared_ptr<engine::ScrollView> scroll() {
    for (const auto& c : screen->view->children())
      if (auto s = std::dynamic_pointer_cast<engine::ScrollView>(c)) return s;
    return nullptr;
  }
  std::size_t pages() { return scroll() ? scroll()->content().numChildren() : 0; }
  // The dots as 'b' (black) and 'w' (white), in page order.
  std::string dots() {
    std::string out;
    for (const auto& c : screen->view->children())
      if (auto d = std::dynamic_pointer_cast<engine::Circle>(c); d && d->name == "indicator")
        out += d->fill == engine::Color{0, 0, 0, 1} ? 'b' : 'w';
    return out;
  }
  // A swipe across the view by dx canvas units (negative: towards the next
  // page), from near the edge it leaves, then the snap.
  void swipe(double dx) {
    const double y = fx.G()._CY, x0 = dx < 0 ? fx.G()._Actual_Right - 1 : fx.G()._Actual_Left + 1;
    fx.display().touch(engine::TouchPhase::Began, x0, y);
    fx.display().touch(engine::TouchPhase::Moved, x0 + dx / 2, y);
    fx.display().touch(engine::TouchPhase::Ended, x0 + dx, y);
    fx.loop().advance(150);
  }
  double position() { return scroll()->contentPosition().x; }
  int lastSlideLines() {
    int n = 0;
    for (const auto& line : log.lines()) n += line == kLastSlide;
    return n;
  }
};

TEST(InstructionsScreen, CountsThePicturesUpToTheFirstMissingNumber) {
  struct Case {
    std::vector<int> pictures;
    std::size_t pages;
    const char* dots;
  };
  for (const Case& c : {Case{{1, 2, 4}, 2, "bw"}, Case{{}, 0, ""}, Case{{2, 3}, 0, ""}, Case{{1}, 1, "b"},
                        Case{{1, 2, 3, 4, 5}, 5, "bwwww"}}) {
    Instructions s(c.pictures);
    EXPECT_EQ(s.pages(), c.pages) << c.pictures.size();
    EXPECT_EQ(s.dots(), c.dots) << c.pictures.size();
    EXPECT_EQ(s.scroll()->scrollWidth(), std::max<double>(1, c.pages) * s.fx.G()._Actual_W);
    EXPECT_TRUE(s.log.contains("NextImagePath = pics/InstructionsScreen/" + std::to_string(c.pages + 1) + ".png"));
  }
}

TEST(InstructionsScreen, ASwipeMovesOnePageItsDotFollowsAndTheLastPageLogsOnArrival) {
  Instructions s;  // the built package: four pages
  const double W = s.fx.G()._Actual_W;
  ASSERT_EQ(s.pages(), 4u);
  EXPECT_EQ(s.dots(), "bwww");
  s.swipe(-W / 4);  // exactly a quarter: stays
  EXPECT_EQ(s.position(), 0);
  EXPECT_EQ(s.dots(), "bwww");
  s.swipe(W);  // towards the previous page on the first: stays
  EXPECT_EQ(s.position(), 0);
  s.swipe(-W / 4 - 1);
  EXPECT_EQ(s.position(), -W);
  EXPECT_EQ(s.dots(), "wbww");
  s.swipe(-W - 100);  // longer than a whole page still moves one
  EXPECT_EQ(s.position(), -2 * W);
  EXPECT_EQ(s.lastSlideLines(), 0);
  s.swipe(-W / 2);
  EXPECT_EQ(s.position(), -3 * W);
  EXPECT_EQ(s.dots(), "wwwb");
  EXPECT_EQ(s.lastSlideLines(), 1);
  s.swipe(-W / 2);  // past the last page: stays, logs nothing
  EXPECT_EQ(s.position(), -3 * W);
  EXPECT_EQ(s.lastSlideLines(), 1);
  s.swipe(W / 2);
  s.swipe(-W / 2);  // arriving again logs again
  EXPECT_EQ(s.lastSlideLines(), 2);
}

TEST(InstructionsScreen, OnAScreenWiderThanTheCanvasASwipeAcrossItsLeftEdgeCountsTheWholeDistance) {
  Instructions s(std::vector<int>{1, 2}, [](Globals& G) {
    G._Actual_Left = -120;
    G._Actual_Right = 1200;
    G._Actual_W = 1320;
  });
  // 350 units, of which 100 left of the canvas: more than a quarter of 1320.
  s.fx.display().touch(engine::TouchPhase::Began, 250, 960);
  s.fx.display().touch(engine::TouchPhase::Moved, 0, 960);
  s.fx.display().touch(engine::TouchPhase::Ended, -100, 960);
  s.fx.loop().advance(150);
  EXPECT_EQ(s.position(), -1320);
  EXPECT_EQ(s.dots(), "wb");
  EXPECT_EQ(s.lastSlideLines(), 1);
}

TEST(InstructionsScreen, ASinglePageNeverMovesNorLogs) {
  Instructions s(std::vector<int>{1});
  for (double dx : {-1000.0, 1000.0, -300.0}) {
    s.swipe(dx);
    EXPECT_EQ(s.position(), 0);
  }
  EXPECT_EQ(s.lastSlideLines(), 0);
}

TEST(InstructionsScreen, LeavingOnAPageAndComingBackShowsThatPageAndBackQuitsToTheMenu) {
  Instructions s;
  const double W = s.fx.G()._Actual_W;
  s.swipe(-W / 2);
  s.swipe(-W / 2);
  ASSERT_EQ(s.dots(), "wwbw");
  auto back = MenuHost::tagged(*s.screen->view, "back");
  ASSERT_TRUE(back);
  s.fx.press(*back);
  EXPECT_EQ(back->alpha, 0.5);
  EXPECT_EQ(back->xScale, 0.9);
  s.fx.release(*back);
  EXPECT_EQ(back->alpha, 1);
  EXPECT_EQ(s.fx.current(), "scenes/newMainMenu");
  EXPECT_EQ(s.fx.game->quits, 1);
  EXPECT_EQ(s.fx.G().appState, game::APP_STATE_MENU);

  EXPECT_EQ(s.fx.route(kPath), s.screen);  // the same screen, not built again
  EXPECT_EQ(s.dots(), "wwbw");
  EXPECT_EQ(s.position(), -2 * W);
  int counted = 0;
  for (const auto& line : s.log.lines()) counted += line.rfind("NextImagePath = ", 0) == 0;
  EXPECT_EQ(counted, 5);  // counted once per run
}

TEST(InstructionsScreen, ACancelledTouchOnTheBackButtonRestoresItAndReleasesTheFocus) {
  Instructions s;
  auto back = MenuHost::tagged(*s.screen->view, "back");
  s.fx.press(*back);
  s.fx.display().cancelTouch();
  EXPECT_EQ(back->alpha, 1);
  EXPECT_EQ(back->xScale, 1);
  EXPECT_EQ(s.fx.display().focus(), nullptr);
  EXPECT_EQ(s.fx.current(), kPath);
}

}  // namespace
