// The please-wait screen: two flamingos walk to and fro, crossing in the
// middle, in cycles of 5000 ms while the screen is shown; a new showing
// starts two new walkers from their start places.
#include "game_screens.hpp"

namespace {

using screentest::GameScreens;

// Drives the screen on the loop's simulated clock and compares the walkers' positions and
// mirroring with exact moments of the cycle. Tests that measure the walk route with a fade time of
// 0, so its clock starts with the showing. Leaving and routing again are checked by counting
// running transitions, which would grow if an old walk lived on.
constexpr const char* kPleaseWait = "scenes/pleaseWaitScreen";

struct PleaseWait : GameScreens {
  std::shared_ptr<engine::Image> walker(const char* name) {
    auto found = imagesOf(kPleaseWait, name);
    EXPECT_LE(found.size(), 1u) << name;
    // Null is a valid answer here: a test uses it to check that the walkers are gone.
    return found.empty() ? nullptr : found[0];
  }
};

}  // namespace

TEST_F(PleaseWait, TheTitleStandsFourHundredAboveTheCentre) {
  route(kPleaseWait);
  auto title = imagesOf(kPleaseWait, "please_wait.png");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0]->x, G()._CX);
  EXPECT_EQ(title[0]->y, G()._CY - 400);
}

TEST_F(PleaseWait, BothWalkersWalkTurnWalkBackAndTurnBackEveryFiveSeconds) {
  route(kPleaseWait, {}, "crossFade", 0);
  auto left = walker("flamingoLeft.png"), right = walker("flamingoRight.png");
  ASSERT_TRUE(left);
  ASSERT_TRUE(right);
  const double cx = G()._CX;
  EXPECT_EQ(left->y, G()._CY + 400);
  EXPECT_EQ(right->y, G()._CY + 400);
  struct At {
    std::int64_t ms;
    double leftX, rightX, xScale;
  };
  std::int64_t now = 0;
  // A cycle is 2000 ms of walking, a 500 ms turn, 2000 ms back and a 500 ms turn. At 2250 the turn
  // is half done, so xScale is 0; 61000 is twelve whole cycles plus 1000 ms, again the crossing.
  for (const At& at : {At{0, cx + 200, cx - 200, 1}, At{1000, cx, cx, 1}, At{2000, cx - 200, cx + 200, 1},
                       At{2250, cx - 200, cx + 200, 0}, At{2500, cx - 200, cx + 200, -1},
                       At{3500, cx, cx, -1}, At{4500, cx + 200, cx - 200, -1}, At{5000, cx + 200, cx - 200, 1},
                       At{7000, cx - 200, cx + 200, 1}, At{10000, cx + 200, cx - 200, 1},
                       At{60'000, cx + 200, cx - 200, 1}, At{61'000, cx, cx, 1}}) {
    // advance takes a step, not a moment, so the rows must stay in rising order.
    loop().advance(at.ms - now);
    now = at.ms;
    SCOPED_TRACE("at " + std::to_string(at.ms) + " ms");
    // Within a frame or so (16 ms) of the walk's own clock, a minute on.
    EXPECT_NEAR(left->x, at.leftX, 4);
    // The walk covers 400 units in 2000 ms, so a 16 ms frame is 3.2 units, within the 4 allowed.
    EXPECT_NEAR(right->x, at.rightX, 4);
    EXPECT_NEAR(left->xScale, at.xScale, 0.1);
    EXPECT_NEAR(right->xScale, at.xScale, 0.1);
  }
}

TEST_F(PleaseWait, LeftEarlyAndShownAgainOnlyTheNewWalksRunFromTheirStartPlaces) {
  route(kPleaseWait, {}, "crossFade", 0);
  auto oldLeft = walker("flamingoLeft.png");
  ASSERT_TRUE(oldLeft);
  loop().advance(3'000);
  leaveFor();
  EXPECT_FALSE(walker("flamingoLeft.png"));
  EXPECT_FALSE(walker("flamingoRight.png"));
  EXPECT_FALSE(oldLeft->parent());
  EXPECT_EQ(runningTransitions(), 0u);

  route(kPleaseWait, {}, "crossFade", 0);
  auto left = walker("flamingoLeft.png"), right = walker("flamingoRight.png");
  ASSERT_TRUE(left);
  ASSERT_TRUE(right);
  // oldLeft still holds the first image, so its address cannot be reused and the comparison is
  // sound.
  EXPECT_NE(left, oldLeft);
  EXPECT_EQ(left->x, G()._CX + 200);
  EXPECT_EQ(right->x, G()._CX - 200);
  EXPECT_EQ(left->xScale, 1);
  EXPECT_EQ(runningTransitions(), 2u) << "one step of each walk at a time";
  loop().advance(1'000);
  EXPECT_NEAR(left->x, G()._CX, 2);
}

TEST_F(PleaseWait, RoutedAgainWhileShownTheWalksStartOver) {
  route(kPleaseWait, {}, "crossFade", 0);
  loop().advance(1'500);
  route(kPleaseWait, {}, "crossFade", 0);
  auto left = walker("flamingoLeft.png");
  ASSERT_TRUE(left);
  // After 1500 ms the old walk stood near _CX - 100, so this place proves a restart.
  EXPECT_EQ(left->x, G()._CX + 200);
  EXPECT_EQ(runningTransitions(), 2u);
}
