// The shared score box: the region's text directly followed by the running
// score in either of its forms, the box 1.3 times as wide as the text it
// was built with, its centre SIZE(200) above the visible bottom, and the two
// outlines.
#include <gtest/gtest.h>

#include "common/ScoreBox.hpp"
#include "game/StringTable.hpp"

namespace {

struct ScoreBoxTest : ::testing::Test {
  Globals G;
  std::shared_ptr<engine::Group> group = engine::newGroup();
  ScoreBoxTest() {
    G.STRINGS = std::make_shared<game::StringTable>(nlohmann::ordered_json{{"YOUR_SCORE", "Tu puntaje: "}});
    // A window taller than the canvas, at half the design size.
    G._Actual_Top = -100;
    G._Actual_Bottom = 2020;
    G.SIZE = [](double x) { return x / 2; };
  }
};

TEST_F(ScoreBoxTest, TextIsTheRegionsWordsDirectlyFollowedByTheScoreInEitherForm) {
  G.userMainScore = 50.0;
  EXPECT_EQ(game::scoreBoxText(G), "Tu puntaje: 50");
  G.userMainScore = std::string("230");
  EXPECT_EQ(game::scoreBoxText(G), "Tu puntaje: 230");
}

TEST_F(ScoreBoxTest, BoxSitsAboveTheVisibleBottomAndIsWiderThanItsText) {
  game::ScoreBox box(G, *group, game::ScoreBoxLook::Question);
  EXPECT_EQ(box.text()->text, "Tu puntaje: 0");
  EXPECT_EQ(box.text()->font, "HelveticaNeueLTStd-Hv.otf");
  EXPECT_DOUBLE_EQ(box.text()->fontSize, 30);
  EXPECT_EQ(box.text()->fill, (engine::Color{0, 0, 0, 1}));
  EXPECT_DOUBLE_EQ(box.box()->x, 540);
  EXPECT_DOUBLE_EQ(box.box()->y, 2020 - 100);
  EXPECT_DOUBLE_EQ(box.text()->y, box.box()->y);
  EXPECT_DOUBLE_EQ(box.box()->height, 45);
  EXPECT_GT(box.text()->width(), 0);
  EXPECT_DOUBLE_EQ(box.box()->width, box.text()->width() * 1.3);
  // The text is drawn over the white box.
  ASSERT_EQ(group->numChildren(), 2u);
  EXPECT_EQ(group->children()[0], box.box());
  EXPECT_EQ(group->children()[1], box.text());
  EXPECT_EQ(box.box()->fill, (engine::Color{1, 1, 1, 1}));
}

TEST_F(ScoreBoxTest, QuestionOutlineIsBlackAndSummaryOutlineTheDefaultColour) {
  game::ScoreBox question(G, *group, game::ScoreBoxLook::Question);
  EXPECT_DOUBLE_EQ(question.box()->strokeWidth, 3.5);
  EXPECT_EQ(question.box()->stroke, (engine::Color{0, 0, 0, 1}));
  game::ScoreBox summary(G, *group, game::ScoreBoxLook::Summary);
  EXPECT_DOUBLE_EQ(summary.box()->strokeWidth, 5);
  EXPECT_EQ(summary.box()->stroke, engine::kDefaultStroke);
}

TEST_F(ScoreBoxTest, ShowingSetsTheTextAnewWhileTheBoxKeepsItsWidth) {
  game::ScoreBox box(G, *group, game::ScoreBoxLook::Question);
  const double width = box.box()->width;
  box.hideText();
  EXPECT_FALSE(box.text()->isVisible);
  EXPECT_TRUE(box.box()->isVisible);
  G.userMainScore = std::string("1180");
  box.show();
  EXPECT_TRUE(box.text()->isVisible);
  EXPECT_EQ(box.text()->text, "Tu puntaje: 1180");
  EXPECT_DOUBLE_EQ(box.box()->width, width);
  box.remove();
  EXPECT_EQ(group->numChildren(), 0u);
}

}  // namespace
