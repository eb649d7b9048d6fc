// The waiting-for-results screen: the star rocks between +30 and -30
// degrees while the screen is shown, and stands upright, still, once it has
// left.
#include <cmath>

#include "game_screens.hpp"

namespace {

using screentest::GameScreens;

constexpr const char* kWait = "scenes/waitForResultsScreen";

struct WaitForResults : GameScreens {
  std::shared_ptr<engine::Image> star() {
    auto found = imagesOf(kWait, "starFish.png");
    return found.size() == 1 ? found[0] : nullptr;
  }
};

}  // namespace

TEST_F(WaitForResults, BuiltWithTheStarAboveBothLinesCentredAcross) {
  route(kWait);
  auto s = star();
  ASSERT_TRUE(s);
  auto header = imagesOf(kWait, "waitingQuestionHeader.png"), think = imagesOf(kWait, "uThinkRight.png");
  ASSERT_EQ(header.size(), 1u);
  ASSERT_EQ(think.size(), 1u);
  EXPECT_LT(s->y, header[0]->y);
  EXPECT_LT(header[0]->y, think[0]->y);
  for (const auto& img : {s, header[0], think[0]}) EXPECT_EQ(img->x, G()._CX);
  EXPECT_EQ(header[0]->xScale, 1.5);
  EXPECT_EQ(think[0]->yScale, 1.5);
  EXPECT_TRUE(backButton(viewOf(kWait)));
}

TEST_F(WaitForResults, TheStarSwingsToPlusThirtyThenMinusThirtyWithoutEnd) {
  route(kWait, {}, "crossFade", 0);  // fully shown at once
  auto s = star();
  ASSERT_TRUE(s);
  std::vector<double> angle{s->rotation};  // every 4 ms
  for (int ms = 4; ms <= 7'000; ms += 4) {
    loop().advance(4);
    angle.push_back(s->rotation);
  }
  // Swing k turns at (k + 1) s, within a frame; halfway through it the
  // out-in easing rests at the middle of its way.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("swing " + std::to_string(k + 1));
    const double to = k % 2 == 0 ? 30 : -30;
    EXPECT_NEAR(angle[(k * 1000 + 500) / 4], k == 0 ? 15 : 0, 1.0);
    double furthest = 0;
    for (int i = (k * 1000 + 500) / 4; i <= (k * 1000 + 1500) / 4; ++i)
      if (angle[i] * to > furthest * to) furthest = angle[i];
    EXPECT_NEAR(furthest, to, 0.5);
  }
}

TEST_F(WaitForResults, LeftMidSwingTheStarStandsUprightAndStartsAfreshOnTheNextShow) {
  route(kWait, {}, "crossFade", 0);
  auto s = star();
  ASSERT_TRUE(s);
  loop().advance(1'100);  // on its way back to -30
  ASSERT_GT(std::abs(s->rotation), 5.0);
  leaveFor();
  EXPECT_EQ(s->rotation, 0);
  EXPECT_EQ(runningTransitions(), 0u);
  const double before = s->rotation;
  loop().advance(3'000);
  EXPECT_EQ(s->rotation, before) << "nothing moves while the screen is hidden";

  route(kWait, {}, "crossFade", 0);
  loop().advance(500);
  EXPECT_NEAR(s->rotation, 15, 1.0) << "the first swing of a showing goes from upright to +30";
  EXPECT_EQ(runningTransitions(), 1u) << "one swing at a time";
}
