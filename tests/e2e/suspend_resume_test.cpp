// Suspending the app in the middle of the sample show: the running score is
// kept with the game's id, the game is set up again from the server time on
// resumption, finds the same game and plays on to its end.
#include "engine/device.hpp"
#include "engine/log.hpp"
#include "show_run.hpp"

TEST(SuspendResume, TheRunningScoreSurvivesAndTheSameGamePlaysOn) {
  engine::LogCapture log;
  e2e::ShowRun run("sample.xml", 30);
  run.G().LIFECYCLE_and_BACK =
      run.G().deploy->runScript(run.G().ROOT_PATH + "modules/Lifecycle_and_Back.so", run.G().ROOT_DIR);
  run.play();
  run.runUntilServerSecond(run.showStart + 45);  // after the first question's results
  ASSERT_EQ(run.G().appState, game::APP_STATE_GAME);
  const std::optional<double> gameId = run.G().gameManager->getGameID();
  ASSERT_EQ(gameId, 9001);
  run.G().userMainScore = std::string("740");
  const std::size_t serverTimes = run.server.requests("get_server_time").size();

  run.host->device().deliverSystemEvent(engine::SystemEventType::Suspend);
  run.loop().advance(3000);  // three seconds away
  run.host->device().deliverSystemEvent(engine::SystemEventType::Resume);
  run.loop().advance(1);
  EXPECT_EQ(scoreNumber(run.G().userMainScore), 740);
  EXPECT_FALSE(run.host->storage().exists(engine::BaseDir::Temporary, "tempScore.txt"));
  EXPECT_TRUE(log.contains("==== RESUME GAME ===="));

  run.runUntilServerSecond(run.showStart + 240);
  EXPECT_GT(run.server.requests("get_server_time").size(), serverTimes) << "set up again from the server time";
  EXPECT_EQ(run.G().gameManager->getGameID(), gameId);
  EXPECT_EQ(run.shown().back().path, "scenes/gameEndScreen");
}
