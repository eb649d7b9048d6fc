// The shared screen furniture, built into a scene group over the default
// region's pictures, on visible areas of several shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/display.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "support/host_fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct Furniture : ::testing::Test, testsupport::HostFixture {
  std::shared_ptr<game::VisualHelperApi> helper;
  std::shared_ptr<engine::Group> group = engine::newGroup();
  std::vector<engine::TouchPhase> heard;
  // Notes the phases in order and the last target, so a test can tell both when the screen's
  // handler was called and for which object.
  engine::TouchListener handler = [this](engine::TouchEvent& e) {
    heard.push_back(e.phase);
    lastTarget = e.target;
    return true;
  };
  std::shared_ptr<engine::DisplayObject> lastTarget;

  void SetUp() override {
    // The pictures are copied into the test's own folder, so a test may delete one without
    // touching the staged resources.
    fs::copy(fs::path(RESOURCES_STAGING_DIR) / "IL/pics", dir / "docs/pics",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    install(fs::path(DEBUG_DOCS_DIR) / "modules/Visual_Helper.so", "modules/Visual_Helper.so");
    helper = std::dynamic_pointer_cast<game::VisualHelperApi>(
        host->globals().deploy->runScript("modules/Visual_Helper.so", engine::BaseDir::Documents));
    // The cast gives null if the script returns something else; a fatal failure here keeps the
    // test body from running.
    ASSERT_TRUE(helper);
    // The group must hang on the stage for the simulated touches to reach what is built in it.
    host->display().stage()->insert(group);
  }
  // A visible area of w by h canvas units around the canvas's centre.
  void visible(double w, double h) {
    // The edges are worked out from the centre (540, 960) of the 1080 by 1920 canvas. A height of
    // 2340 gives a top of 960 - 1170 = -210 and a bottom of 2130.
    Globals& G = host->globals();
    G._Actual_W = w;
    G._Actual_H = h;
    G._Actual_Left = 540 - w / 2;
    G._Actual_Right = 540 + w / 2;
    G._Actual_Top = 960 - h / 2;
    G._Actual_Bottom = 960 + h / 2;
    // Scales a canvas width to the visible one: with w = 1440, SIZE(540) is 720.
    G.SIZE = [w](double x) { return w * x / 1080; };
  }
  std::shared_ptr<engine::Image> image(const std::string& path, std::size_t nth = 0) {
    // Goes through nested groups too and matches the end of the path. nth counts down only on a
    // match because it is tested last, so nth = 1 gives the second such image.
    for (const auto& c : allObjects(*group))
      if (auto img = std::dynamic_pointer_cast<engine::Image>(c); img && img->path.ends_with(path) && nth-- == 0)
        return img;
    return nullptr;
  }
  std::shared_ptr<engine::Group> backButton() {
    // Looks at direct children only; the button is a group placed straight into the screen's
    // group.
    for (const auto& c : group->children())
      if (c->tag == engine::Tag("back")) return std::dynamic_pointer_cast<engine::Group>(c);
    return nullptr;
  }
  static std::vector<std::shared_ptr<engine::DisplayObject>> allObjects(const engine::Group& g) {
    // Lists a group before its own children, which keeps the order of insertion.
    std::vector<std::shared_ptr<engine::DisplayObject>> out;
    for (const auto& c : g.children()) {
      out.push_back(c);
      if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) {
        auto more = allObjects(*sub);
        out.insert(out.end(), more.begin(), more.end());
      }
    }
    return out;
  }
};

}  // namespace

TEST_F(Furniture, BackgroundsCoverTheVisibleAreaKeepingTheirShape) {
  // The larger of the two scales wins. For 1080 by 2340 it is 2340 / 1920 = 1.21875, so the width
  // becomes 1316.25; for 1440 by 1920 it is 4/3, so the height becomes 2560.
  struct Case {
    double w, h, expectW, expectH;
  };
  // The pictures are 1080 by 1920: a taller area widens them past its sides,
  // a wider one makes them taller than the area.
  for (const Case& c : {Case{1080, 1920, 1080, 1920}, Case{1080, 2340, 1316.25, 2340}, Case{1440, 1920, 1440, 2560}}) {
    SCOPED_TRACE(c.h);
    // Emptied so that image() finds this round's pictures and not those of an earlier shape.
    group->removeAll();
    visible(c.w, c.h);
    helper->Add_BG_VorelloGame(*group);
    helper->Add_BG_Menu(*group);
    for (const char* path : {"Globals/BG_Timer.jpg", "newMainMenu/bg.jpg"}) {
      auto bg = image(path);
      ASSERT_TRUE(bg) << path;
      EXPECT_DOUBLE_EQ(bg->contentWidth(), c.expectW);
      EXPECT_DOUBLE_EQ(bg->contentHeight(), c.expectH);
      // The centre stays put, so the excess is cut equally on both sides, 118.125 units each for
      // the tall area.
      EXPECT_DOUBLE_EQ(engine::Display::centerOf(*bg).x, 540);
      EXPECT_DOUBLE_EQ(engine::Display::centerOf(*bg).y, 960);
    }
  }
}

TEST_F(Furniture, TheBackButtonHangsFromTheVisibleTopNotTheCanvasTop) {
  visible(1080, 2340);  // the visible top lies 210 above the canvas
  helper->Add_BACK_BTN_Black(*group, handler);
  auto button = backButton();
  ASSERT_TRUE(button);
  auto pic = image("Globals/back_btn_black.png");
  ASSERT_TRUE(pic);
  auto box = pic->contentBounds();
  EXPECT_DOUBLE_EQ(box.xMin, 50);
  EXPECT_DOUBLE_EQ(box.yMin, -210 + 90);
  EXPECT_DOUBLE_EQ(box.width(), pic->pixmap->w * 1.2);
  auto area = std::dynamic_pointer_cast<engine::Rect>(button->children().front());
  ASSERT_TRUE(area);
  EXPECT_DOUBLE_EQ(area->contentBounds().xMin, 50);
  // The touch area starts 75 units higher than the picture, so touches above the arrow count as
  // well.
  EXPECT_DOUBLE_EQ(area->contentBounds().yMin, -210 + 15);
  // Almost invisible, but not fully transparent, and it still takes the touches below.
  EXPECT_DOUBLE_EQ(area->alpha, 0.01);

  // Every phase reaches the screen's handler with the group as the target.
  host->display().touch(engine::TouchPhase::Began, 60, -190);
  host->display().touch(engine::TouchPhase::Ended, 60, -190);
  EXPECT_EQ(heard, (std::vector<engine::TouchPhase>{engine::TouchPhase::Began, engine::TouchPhase::Ended}));
  EXPECT_EQ(lastTarget, button);
}

TEST_F(Furniture, TopBarShowsItsLowerHalfAndGivesItsVisibleHeight) {
  visible(1080, 2340);
  // The bar is 400 high and centred on the visible top, from -410 to -10, so 200 of it can be
  // seen. That part is what the caller gets back.
  EXPECT_DOUBLE_EQ(helper->Add_Top_Bar_with_LOGO(*group, handler), 200);
  auto bar = std::dynamic_pointer_cast<engine::Rect>(group->children().front());
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->contentBounds().yMin, -210 - 200);
  EXPECT_DOUBLE_EQ(bar->contentBounds().yMax, -210 + 200);
  EXPECT_EQ(bar->fill, (engine::Color{0, 0, 0, 1}));
  auto logo = image("Globals/LOGO Zelvo TOP.png");
  ASSERT_TRUE(logo);
  EXPECT_DOUBLE_EQ(logo->contentWidth(), 200);
  EXPECT_DOUBLE_EQ(engine::Display::centerOf(*logo).y, -210 + 155);
  EXPECT_TRUE(image("Globals/BTN_BACK_OFF.png"));
  EXPECT_TRUE(backButton());
}

TEST_F(Furniture, FooterSitsFortyAboveTheVisibleBottomAndGivesItsHeight) {
  visible(1440, 1920);
  double h = helper->Add_Footer(*group);
  auto footer = image("Globals/FOOTER.png");
  ASSERT_TRUE(footer);
  // Half of the visible width, not of the canvas: 1440 / 2.
  EXPECT_DOUBLE_EQ(footer->contentWidth(), 720);
  EXPECT_DOUBLE_EQ(footer->contentBounds().yMax, 1920 - 40);
  EXPECT_DOUBLE_EQ(h, footer->contentHeight());
  // The height follows from the picture's own proportions, so the footer is not distorted.
  EXPECT_DOUBLE_EQ(h, 720.0 * footer->pixmap->h / footer->pixmap->w);
}

TEST_F(Furniture, SmallLogoSitsUnderTheTopWithTheBlackBackButton) {
  // visible() is not called here, so the positions are those for the visible area the host starts
  // with.
  helper->Add_Top_Small_LOGO_noBar(*group, handler);
  auto logo = image("Globals/LOGO Zelvo TOP.png");
  ASSERT_TRUE(logo);
  EXPECT_DOUBLE_EQ(logo->contentWidth(), 160);
  EXPECT_DOUBLE_EQ(logo->contentBounds().yMin, 50);
  EXPECT_TRUE(image("Globals/back_btn_black.png"));
}

TEST_F(Furniture, AMissingPictureLeavesTheRestBuilt) {
  // Removed after SetUp has copied the pictures, so only this button's image is missing.
  fs::remove(dir / "docs/pics/Globals/back_btn_black.png");
  helper->Add_BACK_BTN_Black(*group, handler);
  auto button = backButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->numChildren(), 1u);  // the touch area alone
}

TEST_F(Furniture, BarBackButtonShowsItsPressedLookAndCallsTheHandlerOnReleaseOnly) {
  helper->Add_BACK_BTN_For_BAR(*group, handler);
  auto on = image("Globals/BTN_BACK_ON.png");
  ASSERT_TRUE(on);
  EXPECT_FALSE(on->isVisible);
  host->display().touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_TRUE(on->isVisible);
  EXPECT_TRUE(heard.empty());
  // The release is far from the button and still arrives there, because the button took hold of
  // the touch when it began. Otherwise the pressed look would remain.
  host->display().touch(engine::TouchPhase::Ended, 900, 900);  // the button kept the touch
  EXPECT_FALSE(on->isVisible);
  // The handler has heard the release alone, unlike the black button's handler, which gets the
  // beginning too.
  EXPECT_EQ(heard, std::vector<engine::TouchPhase>{engine::TouchPhase::Ended});
}
