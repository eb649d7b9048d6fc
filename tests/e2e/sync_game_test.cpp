// The mini-game in a whole show: a right tap on the first countdown's panel
// realigns the game's clock, so that the countdown goes on from 11 s and the
// question comes 11 s after the tap, with the bonus added and left pending.
#include "show_run.hpp"
#include "support/view_search.hpp"

TEST(SyncGameShow, ARightTapRealignsTheCountdownAndTheQuestionFollowsElevenSecondsLater) {
  e2e::ShowRun run("sample.xml", 30);
  run.play();
  auto lastCount = [&] {
    auto c = run.screens.countersOf("scenes/waitingScreen");
    return c.empty() ? 0 : c.back().secondsLeft;
  };
  ASSERT_TRUE(run.loop().runUntil([&] { return lastCount() == 17; }, 120'000));
  run.loop().advance(100);  // the panel's slide has ended
  auto screen = run.G().SceneRouter->getScene("scenes/waitingScreen");
  // The first question's right answer is 2.
  auto right = testsupport::findTagged(*screen->view, engine::Tag("pic2"));
  ASSERT_TRUE(right);
  const double delayBefore = run.G().gameManager->getServerDelay();
  auto at = engine::Display::centerOf(*right);
  const std::int64_t tapMs = run.loop().nowMs();
  run.host->display().touch(engine::TouchPhase::Began, at.x, at.y);
  run.host->display().touch(engine::TouchPhase::Ended, at.x, at.y);
  // The broadcast was 6 s ahead of the phone's countdown: 17 s left became 11.
  EXPECT_GE(run.G().gameManager->getServerDelay() - delayBefore, -6);
  EXPECT_LE(run.G().gameManager->getServerDelay() - delayBefore, -5);
  run.loop().advance(400);
  EXPECT_TRUE(lastCount() == 11 || lastCount() == 10) << lastCount();
  run.loop().advance(1700);
  EXPECT_EQ(run.G().gameManager->getSyncBonus(), 50);
  EXPECT_EQ(scoreNumber(run.G().userMainScore), 50);
  ASSERT_TRUE(run.loop().runUntil([&] { return !run.screens.visitsOf("scenes/questionScreen").empty(); }, 20'000));
  const auto question = run.screens.visitsOf("scenes/questionScreen").front();
  EXPECT_GE(question.timeMs - tapMs, 10'000);
  EXPECT_LE(question.timeMs - tapMs, 11'400);
}
